// A main window built in a fresh temporary working directory, with recorded message boxes.
#pragma once

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

#include "FakePrompts.h"
#include "Settings.h"
#include "Unit1.h"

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

} // namespace kestrin::test
