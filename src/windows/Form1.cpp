/*
 * Builds the window that shows one book at a time, from a table of control designs and a navigator
 * bound to the boxes in it. createWindow() makes the controls and then the navigator,
 * windowLoaded() opens the data, windowShown() places the focus, and windowUnloading() closes the
 * data again. The window owns its widgets; this object only keeps guarded pointers, which turn
 * null when a widget is destroyed.
 */
#include "windows/Form1.h"

#include <QStatusBar>
#include "navigator/RecordNavigator.h"
#include "forms/FormBuilder.h"
#include "forms/FormWindow.h"

#include <vector>

namespace vantrel {

namespace {

using Kind = ControlDesign::Kind;

// Face, size in points and weight, where 400 is normal.
const FontDesign kai{"楷体_GB2312", 14.25, 400};
const FontDesign song{"宋体", 12, 400};
// Red is in the lowest byte and blue in the third, the reverse of the usual RGB order: 0x000000FF
// is red and 0x00FF0000 is blue.
constexpr std::uint32_t green = 0x0000C000, red = 0x000000FF, yellow = 0x0000FFFF, blue = 0x00FF0000,
                        darkGreen = 0x00008000;

// The boxes' design-time texts are a sample book; the first current record replaces them.
const std::vector<ControlDesign> &designTable()
{
    // clang-format off
    static const std::vector<ControlDesign> table = {
        {.kind = Kind::Shape, .name = "Shape1", .left = 120, .top = 120, .width = 4455, .height = 4935,
         .backColor = darkGreen, .borderColor = yellow, .borderWidth = 2},

        {.kind = Kind::Label, .name = "Label1", .left = 240, .top = 240, .width = 1335, .height = 375,
         .caption = "图书号", .backColor = green, .foreColor = red, .font = kai, .tabIndex = 13},
        {.kind = Kind::Label, .name = "Label2", .left = 240, .top = 840, .width = 1335, .height = 375,
         .caption = "图书名称", .backColor = green, .foreColor = red, .font = kai, .tabIndex = 12},
        {.kind = Kind::Label, .name = "Label3", .left = 240, .top = 1440, .width = 1335, .height = 375,
         .caption = "图书封面", .backColor = green, .foreColor = red, .font = kai, .tabIndex = 11},
        {.kind = Kind::Label, .name = "Label4", .left = 240, .top = 2040, .width = 1335, .height = 375,
         .caption = "作者", .backColor = green, .foreColor = red, .font = kai, .tabIndex = 10},
        {.kind = Kind::Label, .name = "Label5", .left = 240, .top = 2640, .width = 1335, .height = 375,
         .caption = "出版社", .backColor = green, .foreColor = red, .font = kai, .tabIndex = 9},
        {.kind = Kind::Label, .name = "Label6", .left = 240, .top = 3240, .width = 1335, .height = 375,
         .caption = "定价", .backColor = green, .foreColor = red, .font = kai, .tabIndex = 8},
        {.kind = Kind::Label, .name = "Label7", .left = 240, .top = 3840, .width = 1335, .height = 375,
         .caption = "图书类别", .backColor = green, .foreColor = red, .font = kai, .tabIndex = 7},

        {.kind = Kind::TextBox, .name = "Text1", .left = 1800, .top = 240, .width = 375, .height = 375,
         .caption = "01", .backColor = yellow, .foreColor = blue, .font = song, .tabIndex = 0,
         .dataField = "图书号"},
        {.kind = Kind::TextBox, .name = "Text2", .left = 1800, .top = 840, .width = 2535, .height = 375,
         .caption = "数据库应用基础", .backColor = yellow, .foreColor = blue, .font = song, .tabIndex = 6,
         .dataField = "图书名称"},
        {.kind = Kind::TextBox, .name = "Text3", .left = 1800, .top = 1440, .width = 1575, .height = 375,
         .caption = "sjk.jpg", .backColor = yellow, .foreColor = blue, .font = song, .tabIndex = 5,
         .dataField = "图书封面"},
        {.kind = Kind::TextBox, .name = "Text4", .left = 1800, .top = 2040, .width = 1215, .height = 375,
         .caption = "王明", .backColor = yellow, .foreColor = blue, .font = song, .tabIndex = 4,
         .dataField = "作者"},
        {.kind = Kind::TextBox, .name = "Text5", .left = 1800, .top = 2640, .width = 1815, .height = 375,
         .caption = "高等教育出版社", .backColor = yellow, .foreColor = blue, .font = song, .tabIndex = 3,
         .dataField = "出版社"},
        {.kind = Kind::TextBox, .name = "Text6", .left = 1800, .top = 3240, .width = 735, .height = 375,
         .caption = "45", .backColor = yellow, .foreColor = blue, .font = song, .tabIndex = 2,
         .dataField = "图书定价"},
        {.kind = Kind::TextBox, .name = "Text7", .left = 1800, .top = 3840, .width = 1095, .height = 375,
         .caption = "大专教材", .backColor = yellow, .foreColor = blue, .font = song, .tabIndex = 1,
         .dataField = "图书类别"},
    };
    // clang-format on
    return table;
}

} // namespace

Form1::Form1(QObject *parent)
    : FormObject(QStringLiteral("Form1"), parent)
{
}

// The table is static, so the span stays valid after the call. Positions are in twips, 15 to a
// pixel at 96 dpi: a box 375 high is 25 pixels. A box is tied to its column by dataField and not
// by the label beside it: the label 定价 stands next to the box for 图书定价. The tab indexes start at
// 图书号 and then run from the bottom box upwards.
std::span<const ControlDesign> Form1::design()
{
    return designTable();
}

// Placed inside the frame: it ends at 4440 + 375 = 4815, and the frame at 120 + 4935 = 5055.
const NavigatorDesign &Form1::data1Design()
{
    static const NavigatorDesign data1{
        .left = 240, .top = 4440, .width = 4080, .height = 375, .dockBottom = false, .caption = "数据控件 Data1"};
    return data1;
}

// Null until createWindow() has run, and again once the navigator is destroyed.
RecordNavigator *Form1::Data1() const
{
    return m_data1;
}

std::unique_ptr<FormWindow> Form1::createWindow()
{
    auto window = std::make_unique<FormWindow>();
    window->setWindowTitle(QStringLiteral("图书管理-数据控件 Kestrow 2007.1."));
    FormBuilder builder(window->clientArea());
    builder.build(design());
    // Comes after build(), since the navigator is given the builder that holds the finished boxes,
    // along with the design that names their fields.
    m_data1 = data1Design().create(*window, builder, design());
    // Kept for windowShown(), which puts the focus here.
    m_text1 = builder.control("Text1");
    // Where warnings that need no answer show (a backup that could not be made).
    window->statusBar()->setObjectName(QStringLiteral("statusLine"));
    window->statusBar()->setAccessibleName(QStringLiteral("状态"));
    return window;
}

// Uses the navigator without a test, so createWindow() must have run before.
void Form1::windowLoaded()
{
    // Fills the boxes from the first record, or empties them when none is current, so the
    // sample book never passes for a record.
    m_data1->open();
}

// Focus goes to the box for 图书号, which also has tab index 0.
void Form1::windowShown()
{
    if (m_text1)
        m_text1->setFocus();
}

void Form1::windowUnloading()
{
    // The pointer is null if the navigator was never made or is already gone; there is nothing to
    // close then.
    if (m_data1)
        m_data1->close();
}

} // namespace vantrel
