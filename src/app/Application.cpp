#include "app/Application.h"

#include "report/DataReport1.h"
#include "forms/ErrorReporter.h"
#include "windows/Form1.h"
#include "windows/Form2.h"
#include "forms/FormWindow.h"
#include "navigator/RecordNavigator.h"

#include <QCoreApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

namespace vantrel {

Application::Application() = default;

Application::~Application() = default;

Form1 &Application::form1()
{
    if (!m_form1) {
        m_form1 = std::make_unique<Form1>();
        adopt(*m_form1);
    }
    return *m_form1;
}

Form2 &Application::form2()
{
    if (!m_form2) {
        m_form2 = std::make_unique<Form2>();
        adopt(*m_form2);
    }
    return *m_form2;
}

DataReport1 &Application::dataReport1()
{
    if (!m_report) {
        // The reference is filled before the initialisation runs, so the initialisation
        // reaches this instance through it.
        m_report = std::make_unique<DataReport1>();
        connect(m_report.get(), &FormObject::unloaded, this, &Application::formUnloaded);
        m_report->DataReport_Initialize([this]() -> DataReport1 & { return dataReport1(); });
    }
    return *m_report;
}

void Application::adopt(FormObject &form)
{
    connect(&form, &FormObject::loaded, this, [this](FormObject *f) { addMenuBar(*f); });
    connect(&form, &FormObject::unloaded, this, &Application::formUnloaded);
}

void Application::addMenuBar(FormObject &form)
{
    auto *bar = new QMenuBar(form.window());
    QMenu *menu = bar->addMenu(QStringLiteral("图书管理"));
    menu->setObjectName(QStringLiteral("Vantrel"));
    QPointer<FormObject> owner(&form);
    auto entry = [this](QWidget *parent, const QString &name, const QString &caption, auto command) {
        auto *action = new QAction(caption, parent);
        action->setObjectName(name);
        ErrorReporter::connect(action, &QAction::triggered, this, command);
        return action;
    };
    menu->addAction(entry(menu, QStringLiteral("DataCtrl"), QStringLiteral("数据控件"), [this] { DataCtrl(); }));
    menu->addAction(entry(menu, QStringLiteral("DataWin"), QStringLiteral("数据窗体"), [this] { DataWin(); }));
    menu->addAction(entry(menu, QStringLiteral("Exit"), QStringLiteral("退出"), [this, owner] {
        if (owner)
            Exit(*owner);
    }));
    bar->addAction(entry(bar, QStringLiteral("BookRep"), QStringLiteral("图书报表"), [this] { BookRep(); }));
    // Beyond the design's two menus: the safety net, on the window it was chosen in.
    QMenu *tools = bar->addMenu(QStringLiteral("工具"));
    tools->setObjectName(QStringLiteral("Tools"));
    auto onNavigator = [owner](void (RecordNavigator::*command)()) {
        return [owner, command] {
            if (RecordNavigator *navigator = navigatorOf(owner))
                (navigator->*command)();
        };
    };
    tools->addAction(entry(tools, QStringLiteral("Backup"), QStringLiteral("备份…"), [this, owner] { Backup(owner); }));
    tools->addAction(entry(tools, QStringLiteral("Restore"), QStringLiteral("恢复…"), [this, owner] { Restore(owner); }));
    tools->addAction(entry(tools, QStringLiteral("DeletedBooks"), QStringLiteral("已删除的图书…"),
                           onNavigator(&RecordNavigator::showDeletedBooks)));
    tools->addAction(entry(tools, QStringLiteral("History"), QStringLiteral("修改记录…"),
                           onNavigator(&RecordNavigator::showHistory)));
    form.window()->setMenuBar(bar);
}

RecordNavigator *Application::navigatorOf(FormObject *form)
{
    if (auto *browse = qobject_cast<Form1 *>(form))
        return browse->Data1();
    if (auto *entry = qobject_cast<Form2 *>(form))
        return entry->Data1();
    return nullptr;
}

void Application::start()
{
    form1().show();
    // A start whose window could not be shown leaves nothing loaded; then there is nothing to run.
    if (!form1().isLoaded())
        formUnloaded();
}

void Application::DataCtrl()
{
    form1();
    form1().show();
    form2();
    form2().hide();
}

void Application::DataWin()
{
    form1();
    form1().hide();
    form2();
    form2().show();
}

void Application::Exit(FormObject &chosenIn)
{
    chosenIn.unload();
}

void Application::BookRep()
{
    dataReport1();
    dataReport1().show();
}

void Application::Backup(FormObject *)
{
}

void Application::Restore(FormObject *)
{
}

void Application::formUnloaded()
{
    if (m_ending || m_ended)
        return;
    FormObject *forms[] = {m_form1.get(), m_form2.get(), m_report.get()};
    for (FormObject *f : forms)
        if (f && f->isVisible())
            return;
    // Nothing is visible any more: a hidden record window could never be reached again,
    // so it is unloaded too (its navigator saves on the way) and the application ends.
    m_ending = true;
    for (FormObject *f : forms)
        if (f && f->isLoaded())
            f->unload();
    m_ending = false;
    m_ended = true;
    emit ended();
    QCoreApplication::quit();
}

} // namespace vantrel
