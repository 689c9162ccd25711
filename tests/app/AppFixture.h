// A main window built in a fresh temporary working directory, with recorded message boxes.
#pragma once

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>

#include <functional>
#include <memory>
#include <span>
#include <string_view>

#include "FakePrompts.h"
#include "FakeSerialPort.h"
#include "InMemoryBridge.h"
#include "Settings.h"
#include "Unit1.h"
#include "VirtualClock.h"

namespace kestrin::test {

class AppFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        oldDir_ = QDir::currentPath();
        QDir::setCurrent(dir_.path());
        Settings().Clear(); // nothing remembered from an earlier test
    }

    void TearDown() override {
        form.reset();
        QDir::setCurrent(oldDir_);
    }

    // Writes a small valid wiring picture into the working directory.
    static void WritePicture(const QString& name, QSize size = QSize(145, 81)) {
        QImage image(size, QImage::Format_RGB888);
        image.fill(Qt::white);
        ASSERT_TRUE(image.save(name, "JPG"));
    }

    static void WriteBothPictures() {
        WritePicture(QStringLiteral("kestrin_1.jpg"));
        WritePicture(QStringLiteral("kestrin_2.jpg"));
    }

    TForm1& StartForm() {
        form = std::make_unique<TForm1>(prompts);
        return *form;
    }

    QString Path(const QString& name) const { return dir_.filePath(name); }

    FakePrompts prompts;
    std::unique_ptr<TForm1> form;

private:
    QTemporaryDir dir_;
    QString oldDir_;
};

// The window with its link on the scripted port, the simulated chip behind it on an in-memory
// bridge at "COM1" (/dev/ttyS0); the line records every event on the virtual clock. The frames
// are counted, so a test can act on the window at one of them (act at frame actAtFrame).
class BridgeWindowFixture : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        WriteBothPictures();
    }

    // A fresh window (its chip the AT24C02), not yet connected, on a fresh bridge to busChip.
    TForm1& StartOnBridge(std::string_view busChip = "AT24C02", sim::Faults faults = {}) {
        bridge = std::make_unique<testing::InMemoryBridge>(line, FindChip(busChip)->Chip, faults);
        auto answer = line.Peer;
        line.Peer = [this, answer](std::span<const std::uint8_t> bytes) {
            answer(bytes);
            if (++frames == actAtFrame && act) {
                act(*form);
            }
        };
        TForm1& f = StartForm();
        f.Link =
            std::make_unique<BridgeLink>(std::make_unique<testing::FakeSerialPort>(line), clock);
        return f;
    }

    // Connects the window on port, as the user does, and counts the frames from there.
    void Connect(TForm1& f, const QString& port = QStringLiteral("COM1")) {
        f.ComboBox1->setCurrentText(port);
        f.Button3->click();
        frames = 0;
    }

    testing::VirtualClock clock;
    testing::FakeLine line{clock, testing::RecordSleeps{}};
    std::unique_ptr<testing::InMemoryBridge> bridge;
    int frames = 0;
    int actAtFrame = -1;
    std::function<void(TForm1&)> act;
};

} // namespace kestrin::test
