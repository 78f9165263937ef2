#pragma once
#include "AppFixture.h"

#include "forms/FormWindow.h"
#include "navigator/RecordNavigator.h"
#include "windows/Form1.h"
#include "windows/Form2.h"

#include <QTest>

// The whole program with one of its record windows active: the browse window, or the entry
// window as 数据窗体 shows it.
class RecordWindowFixture : protected AppFixture {
protected:
    vantrel::FormWindow *open(bool entryWindow, int rows = 30)
    {
        startProgram(rows);
        if (entryWindow)
            app->DataWin();
        vantrel::FormWindow *w = entryWindow ? app->form2().window() : app->form1().window();
        w->activateWindow();
        return QTest::qWaitForWindowActive(w) ? w : nullptr;
    }
    vantrel::RecordNavigator *data1(bool entryWindow) { return entryWindow ? app->form2().Data1() : app->form1().Data1(); }
};
