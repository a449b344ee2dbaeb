// What the window tests share: a store on a settings file of the test's own, the interface
// language put back afterwards, and waiting on the event loop.
#pragma once

#include "model/L10n.h"
#include "model/Store.h"

#include "TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace UiTest {

// Shows a widget offscreen, as the window tools do, and lets it lay itself out.
inline void showOffscreen(QWidget* w)
{
    w->setAttribute(Qt::WA_DontShowOnScreen);
    w->show();
    QApplication::processEvents();
}

inline QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class WithStore : public testing::Test {
protected:
    void SetUp() override
    {
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        path =
            TestSupport::tempDir(QString("ui-%1-%2").arg(info->test_suite_name(), info->name())) +
            "/Glowhook.conf";
        QFile::remove(path);
        makeStore(AppSettings{});
    }
    void TearDown() override
    {
        store.reset();
        L10n::setOverride(AppLanguage::system);
    }

    // A store that loads `settings` from its file, which the test may then compare.
    void makeStore(const AppSettings& settings)
    {
        store.reset();
        Store(path).setS(settings);
        store = std::make_unique<Store>(path);
        L10n::setOverride(AppLanguage::en);
    }

    QString path;
    std::unique_ptr<Store> store;
};

} // namespace UiTest

#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>

namespace UiTest {

// The form row labelled `label` somewhere below `root`: its field and its layout.
struct Row {
    QWidget* field = nullptr;
    QFormLayout* form = nullptr;
    bool visible() const { return form && form->isRowVisible(field); }
};

inline Row row(QWidget* root, const QString& label)
{
    for (QFormLayout* form : root->findChildren<QFormLayout*>()) {
        for (int r = 0; r < form->rowCount(); ++r) {
            QLayoutItem* l = form->itemAt(r, QFormLayout::LabelRole);
            QLayoutItem* f = form->itemAt(r, QFormLayout::FieldRole);
            auto* text = l ? qobject_cast<QLabel*>(l->widget()) : nullptr;
            if (text && f && text->text() == label)
                return {f->widget(), form};
        }
    }
    return {};
}

// The check box with that text below `root`; a test fails without one.
inline QCheckBox* checkBox(QWidget* root, const QString& text)
{
    for (QCheckBox* box : root->findChildren<QCheckBox*>()) {
        if (box->text() == text)
            return box;
    }
    ADD_FAILURE() << "no check box " << text.toStdString();
    return nullptr;
}

// Whether the form row holding `field` shows (for rows without a label).
inline bool rowShown(QWidget* field)
{
    for (QWidget* w = field->parentWidget(); w; w = w->parentWidget()) {
        for (QFormLayout* form : w->findChildren<QFormLayout*>(Qt::FindDirectChildrenOnly)) {
            int r = -1;
            QFormLayout::ItemRole role;
            form->getWidgetPosition(field, &r, &role);
            if (r >= 0)
                return form->isRowVisible(r);
        }
    }
    return false;
}

} // namespace UiTest
