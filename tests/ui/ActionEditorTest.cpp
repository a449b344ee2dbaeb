// The action editor shows the rows the chosen kind uses, a note for the kinds that have one,
// and the script pickers; a stored script the list lacks stays chosen.
#include "ui/ActionEditor.h"
#include "ui/PickerRow.h"
#include "ui/ShortcutList.h"
#include "ui/ShortcutPicker.h"
#include "ui/TextField.h"

#include "UiFixture.h"

#include <QMenu>

namespace {

// The editor in a form of its own, over one action held by the test.
struct Editor {
    // The callbacks given to the editor capture this object, so it has to stay where it was built.
    explicit Editor(LampAction start, const QStringList& names = {"Lights", "Night"})
        : action(std::move(start))
        , list([names] { return names; }, 1000)
    {
        form = new QFormLayout(&host);
        list.refresh();
        // The editor is built only once the list reports the expected names, so its pickers start
        // out filled. With no names the wait is over at once.
        TestSupport::waitUntil([&] { return list.names() == names; });
        // The binding stands in for the store: reads get a copy of the action, and a write
        // replaces it, is counted and syncs the editor, so the rows are up to date as soon as a
        // write returns. The setter goes through the editor pointer, which is set only after the
        // constructor has finished; building the editor must therefore not write.
        editor = std::make_unique<ActionEditor>(form,
                                                Binding<LampAction>{[this] { return action; },
                                                                    [this](const LampAction& a) {
                                                                        action = a;
                                                                        ++writes;
                                                                        editor->sync();
                                                                    }},
                                                "Action", list);
    }

    // Gives the visible rows from top to bottom, as the text a user would read. Hidden rows stay
    // in the form and are passed over.
    QStringList shownRows()
    {
        QStringList out;
        for (int r = 0; r < form->rowCount(); ++r) {
            if (!form->isRowVisible(r))
                continue;
            QLayoutItem* label = form->itemAt(r, QFormLayout::LabelRole);
            QLayoutItem* field = form->itemAt(r, QFormLayout::FieldRole);
            QLayoutItem* span = form->itemAt(r, QFormLayout::SpanningRole);
            // A row with a label is known by it. One without is either a check box, known by its
            // own text, or counts as a note. The widget may span both columns or sit in the field
            // column, so both places are looked at.
            if (label)
                out << qobject_cast<QLabel*>(label->widget())->text();
            else if (auto* box = qobject_cast<QCheckBox*>(span ? span->widget() : field->widget()))
                out << box->text();
            else
                out << "note";
        }
        return out;
    }

    QString note()
    {
        for (QLabel* l : host.findChildren<QLabel*>()) {
            // Word wrap tells a note from the short row labels. The text is empty when no note is
            // shown.
            if (l->wordWrap() && UiTest::rowShown(l))
                return l->text();
        }
        return {};
    }

    // Members are destroyed from the last to the first: the editor goes before the list and the
    // form it was given, and the host, which owns the form layout, goes last.
    QWidget host;
    QFormLayout* form;
    LampAction action;
    int writes = 0;
    ShortcutList list;
    std::unique_ptr<ActionEditor> editor;
};

QStringList items(QComboBox* box)
{
    QStringList out;
    // A separator in a combo box is an item without text; it is written as a dash so that its
    // position can be compared.
    for (int i = 0; i < box->count(); ++i)
        out << (box->itemText(i).isEmpty() ? QString("-") : box->itemText(i));
    return out;
}

} // namespace

using ActionEditorTest = UiTest::WithStore;

TEST_F(ActionEditorTest, RowsFollowTheKindAndTheScripts)
{
    struct Case {
        ActionKind kind;
        // The names of the stored on and off scripts. Either one being set is enough to show the
        // row for switching off.
        QString on, off;
        QStringList rows;
        bool note;
    };
    const QStringList none = {"Action", "Also run script"};
    const Case cases[] = {
        {ActionKind::none, "", "", none, false},
        {ActionKind::darkMode, "", "", {"Action", "note", "Also run script"}, true},
        {ActionKind::lightMode, "", "", {"Action", "note", "Also run script"}, true},
        {ActionKind::keepAwake, "", "", {"Action", "note", "Also run script"}, true},
        {ActionKind::mute, "", "", {"Action", "note", "Also run script"}, true},
        {ActionKind::openApp,
         "",
         "",
         {"Action", "App", "Quit it when switched off", "Also run script"},
         false},
        {ActionKind::openURL, "", "", {"Action", "Address", "Also run script"}, false},
        {ActionKind::shell, "", "", {"Action", "When on", "When off", "Also run script"}, false},
        {ActionKind::none, "Lights", "", {"Action", "Also run script", "When switched off"}, false},
        // An off-script alone keeps its picker.
        {ActionKind::none, "", "Night", {"Action", "Also run script", "When switched off"}, false},
        {ActionKind::mute,
         "Lights",
         "Night",
         {"Action", "note", "Also run script", "When switched off"},
         true},
    };
    for (const Case& c : cases) {
        Editor e({.kind = c.kind, .shortcutOn = c.on, .shortcutOff = c.off});
        EXPECT_EQ(e.shownRows(), c.rows) << c.kind.rawValue().toStdString();
        EXPECT_EQ(!e.note().isEmpty(), c.note) << c.kind.rawValue().toStdString();
        // Showing a stored action must not write it back, whichever kind it has.
        EXPECT_EQ(e.writes, 0);
    }
}

TEST_F(ActionEditorTest, ChangingTheKindKeepsWhatWasTyped)
{
    Editor e({.kind = ActionKind::openApp, .a = "org.example.Player.desktop", .quitOnOff = true});
    PickerRow* kind = e.editor->kind();
    kind->setCurrentIndex(kind->findData("openURL"));
    // Setting the index from code does not emit activated, which Qt keeps for a choice made by the
    // user, so the test emits it itself.
    Q_EMIT kind->activated(kind->currentIndex());
    EXPECT_EQ(e.action.kind, ActionKind::openURL);
    // The app and the address share one field of the action, so the app's entry name turns up as
    // the address text. The quit flag survives as well, though its row is now hidden.
    EXPECT_EQ(e.action.a, "org.example.Player.desktop");
    EXPECT_TRUE(e.action.quitOnOff);
    auto* address = qobject_cast<TextField*>(UiTest::row(&e.host, "Address").field);
    ASSERT_TRUE(address);
    EXPECT_EQ(address->text(), "org.example.Player.desktop");

    // Typing writes every edit.
    address->clear();
    // Inserting counts as an edit just as typing does, while setting the text does not, as the
    // last test checks.
    address->insert("example.org");
    EXPECT_EQ(e.action.a, "example.org");
}

TEST_F(ActionEditorTest, TheScriptPickerKeepsAStoredNameTheListLacks)
{
    Editor e({.shortcutOn = "Gone"});
    auto* on = qobject_cast<ShortcutPicker*>(UiTest::row(&e.host, "Also run script").field);
    ASSERT_TRUE(on);
    // The stored name is placed after None and before the separator, apart from the names the list
    // really has. Leaving it out would make the picker show a different choice from the stored
    // one.
    EXPECT_EQ(items(on), QStringList({"None", "Gone", "-", "Lights", "Night"}));
    EXPECT_EQ(on->currentText(), "Gone");

    // Back to none: the off picker goes as well.
    on->setCurrentIndex(0);
    // Index 0 is None, which is stored as an empty name. With the off script empty too, nothing is
    // left to keep the second picker shown.
    Q_EMIT on->activated(0);
    EXPECT_EQ(e.action.shortcutOn, "");
    EXPECT_FALSE(UiTest::row(&e.host, "When switched off").visible());

    Editor empty({}, {});
    auto* alone = qobject_cast<ShortcutPicker*>(UiTest::row(&empty.host, "Also run script").field);
    // With no scripts there is no separator either.
    EXPECT_EQ(items(alone), QStringList({"None"}));
}

TEST_F(ActionEditorTest, TheAppRowNamesTheEntryInTheInterfaceLanguage)
{
    EXPECT_EQ(ActionEditor::appName(""), "None chosen");
    // The override is shared by the whole process, so each language is set right before the checks
    // that depend on it.
    L10n::setOverride(AppLanguage::zh);
    EXPECT_EQ(ActionEditor::appName(""), "还没选");

    const QString apps = qEnvironmentVariable("XDG_DATA_HOME") + "/applications";
    QDir().mkpath(apps);
    QFile entry(apps + "/org.example.Player.desktop");
    ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
    // Only Chinese has a translated name here; English has to fall back to the plain Name line.
    entry.write("[Desktop Entry]\nType=Application\nName=Player\nName[zh_CN]=播放器\nExec=true\n");
    // Closing flushes the text to disk, so that the lookup below reads the whole entry.
    entry.close();
    EXPECT_EQ(ActionEditor::appName("org.example.Player.desktop"), "播放器");
    L10n::setOverride(AppLanguage::en);
    EXPECT_EQ(ActionEditor::appName("org.example.Player.desktop"), "Player");
    // fileName() of this QFile is the full path, so an entry is found by its path as well as by
    // its bare name.
    EXPECT_EQ(ActionEditor::appName(entry.fileName()), "Player");
    // An entry that is gone shows what is stored.
    EXPECT_EQ(ActionEditor::appName("gone.desktop"), "gone.desktop");
}

TEST(TextField, TheEditMenuReadsInTheInterfaceLanguage)
{
    L10n::setOverride(AppLanguage::zh);
    QString text;
    TextField field({[&] { return text; }, [&](const QString& t) { text = t; }}, "");
    field.setText("abc");
    // Qt hands the menu over to the caller, hence the unique_ptr.
    std::unique_ptr<QMenu> menu(field.createStandardContextMenu());
    TextField::translateEditMenu(menu.get());
    QStringList titles;
    for (QAction* a : menu->actions()) {
        if (!a->isSeparator())
            titles << a->text().section('\t', 0, 0);
    }
    // This test has no fixture, so it puts the language back itself for the tests that follow.
    L10n::setOverride(AppLanguage::system);
    EXPECT_EQ(titles, QStringList({"撤销", "重做", "剪切", "拷贝", "粘贴", "删除", "全选"}));
    // Setting the text is no edit.
    EXPECT_EQ(text, "");
}
