#pragma once
#include <QObject>
#include <functional>
#include <memory>
#include <vector>

// Each test file registers its QtTest classes; one executable per module runs them all.
namespace vantrel::test {

using TestFactory = std::function<std::unique_ptr<QObject>()>;

inline std::vector<TestFactory> &registry()
{
    static std::vector<TestFactory> factories;
    return factories;
}

struct Registrar {
    explicit Registrar(TestFactory factory) { registry().push_back(std::move(factory)); }
};

} // namespace vantrel::test

#define VANTREL_TEST(Class) \
    static const vantrel::test::Registrar registrar_##Class([] { return std::make_unique<Class>(); })
