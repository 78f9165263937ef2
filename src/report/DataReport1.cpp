#include "report/DataReport1.h"
#include "forms/FormWindow.h"
#include "report/ReportDocument.h"
#include "report/ReportViewer.h"

namespace vantrel {

namespace {

using Section = ReportDesign::SectionKind;
using Control = ReportDesign::ControlKind;
} // namespace

const ReportDesign &DataReport1::design()
{
    const FontDesign song{QStringLiteral("宋体"), 9.0, 400};
    const FontDesign kai{QStringLiteral("楷体_GB2312"), 21.75, 700};
    // clang-format off
    static const ReportDesign table{
        QStringLiteral("DataEnvironment1"), QStringLiteral("Command1"),
        /* report width */ 8040,
        /* margins: left, top, right, bottom */ 1440, 1440, 1440, 1440,
        /* default font */ song,
        {
            {QStringLiteral("ReportHeader"), Section::ReportHeader, 645, {
                //  name                 kind            left  top  width height caption                   field
                {QStringLiteral("Label6"), Control::Label, 1701, 0, 4535, 570, QStringLiteral("%i"), {}, kai, 0x00C00000u},
            }},
            {QStringLiteral("PageHeader"), Section::PageHeader, 450, {
                {QStringLiteral("Label1"), Control::Label,    0, 0,  567, 240, QStringLiteral("图书号:"),   {}, {}, {}},
                {QStringLiteral("Label2"), Control::Label,  567, 0, 1134, 240, QStringLiteral("图书名称:"), {}, {}, {}},
                {QStringLiteral("Label3"), Control::Label, 2835, 0,  570, 240, QStringLiteral("作者:"),     {}, {}, {}},
                {QStringLiteral("Label4"), Control::Label, 3969, 0, 1140, 240, QStringLiteral("出版社:"),   {}, {}, {}},
                {QStringLiteral("Label5"), Control::Label, 5669, 0, 1125, 240, QStringLiteral("图书定价:"), {}, {}, {}},
                {QStringLiteral("Label9"), Control::Label, 6803, 0, 1134, 240, QStringLiteral("图书类别:"), {}, {}, {}},
            }},
            {QStringLiteral("Command1_Detail"), Section::Detail, 300, {
                {QStringLiteral("txt图书号"),   Control::TextBox,    0, 0,  567, 240, {}, QStringLiteral("图书号"),   {}, {}},
                {QStringLiteral("txt图书名称"), Control::TextBox,  567, 0, 1134, 240, {}, QStringLiteral("图书名称"), {}, {}},
                {QStringLiteral("txt作者"),     Control::TextBox, 2835, 0,  570, 240, {}, QStringLiteral("作者"),     {}, {}},
                {QStringLiteral("txt出版社"),   Control::TextBox, 3969, 0, 1140, 240, {}, QStringLiteral("出版社"),   {}, {}},
                {QStringLiteral("txt图书定价"), Control::TextBox, 5669, 0, 1125, 240, {}, QStringLiteral("图书定价"), {}, {}},
                {QStringLiteral("txt图书类别"), Control::TextBox, 6803, 0, 1134, 240, {}, QStringLiteral("图书类别"), {}, {}},
            }},
            {QStringLiteral("PageFooter"), Section::PageFooter, 360, {
                {QStringLiteral("Label7"), Control::Label, 2835, 0, 1440, 240, QStringLiteral("%p"), {}, {}, {}},
                {QStringLiteral("Label8"), Control::Label, 4535, 0, 1440, 240, QStringLiteral("%P"), {}, {}, {}},
            }},
            {QStringLiteral("ReportFooter"), Section::ReportFooter, 360, {}},
        },
    };
    // clang-format on
    return table;
}

DataReport1::DataReport1(QObject *parent)
    : FormObject(QStringLiteral("DataReport1"), parent)
{
}

DataReport1::~DataReport1() = default;

void DataReport1::DataReport_Initialize(const InstanceReference &self)
{
    self().setTitle(QStringLiteral("网络书店图书报表"));
}

ReportViewer *DataReport1::viewer() const
{
    return window() ? window()->findChild<ReportViewer *>() : nullptr;
}

void DataReport1::beforeLoad()
{
    // Read the rows before any window exists: a file that cannot be read leaves no window.
    // The document outlives its windows: a window that is going may still refer to it.
    if (!m_document)
        m_document = std::make_shared<ReportDocument>(design(), m_title);
    m_document->read();
    m_justRead = true;
}

std::unique_ptr<FormWindow> DataReport1::createWindow()
{
    auto window = std::make_unique<FormWindow>();
    window->setWindowTitle(QStringLiteral("图书报表 Kestrow 2007.1."));
    window->setCentralWidget(new ReportViewer(m_document, window.get()));
    return window;
}

void DataReport1::windowShown()
{
    if (m_justRead) {
        m_justRead = false;
        return;
    }
    // A later show reads the rows again, so records saved meanwhile appear. If that fails,
    // the report window goes rather than showing rows that may no longer be there.
    try {
        m_document->read();
    } catch (...) {
        unload();
        throw;
    }
    if (ReportViewer *v = viewer())
        v->reload();
}

void DataReport1::windowUnloading()
{
    // The report's connection closes with its window.
    if (m_document)
        m_document->close();
}

} // namespace vantrel
