#pragma once

namespace vantrel {

// The screen-wide mouse pointer: 0 default, 11 hourglass over the whole application.
class MousePointer {
public:
    enum Value { Default = 0,
                 Hourglass = 11 };
    static void set(int value);
    static int value();
};

} // namespace vantrel
