#pragma once
#include "ModalWatcher.h"
#include "TempData.h"

#include "app/Application.h"
#include "forms/MousePointer.h"

#include <QCoreApplication>
#include <functional>
#include <memory>

// The whole program over a private book file, as a user meets it: a test class derives from
// it next to QObject and calls startProgram() in a test and stopProgram() in cleanup().
class AppFixture {
protected:
    std::unique_ptr<TempData> data;
    std::unique_ptr<ModalWatcher> watcher;
    std::unique_ptr<vantrel::Application> app;

    // rows < 0: no database file at all.
    void startProgram(int rows = 3)
    {
        startProgram([rows](TempData &d) {
            if (rows >= 0)
                d.makeBookDatabase(rows);
        });
    }
    void startProgram(const std::function<void(TempData &)> &makeFile)
    {
        data = std::make_unique<TempData>();
        makeFile(*data);
        watcher = std::make_unique<ModalWatcher>();
        app = std::make_unique<vantrel::Application>();
        app->start();
    }
    // The program goes, then its windows (deleted later), the pointer it left, the data folder.
    void stopProgram()
    {
        app.reset();
        flushDeletes();
        vantrel::MousePointer::set(vantrel::MousePointer::Default);
        watcher.reset();
        data.reset();
    }
    static void flushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
};
