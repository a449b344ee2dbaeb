// Chooses the application an "Open an app" lamp opens: a searchable list of the installed
// applications with their icons and names in the interface language, and "Other…" for a
// .desktop file anywhere.
#pragma once

#include <QDialog>

class QLineEdit;
class QListWidget;

class AppChooser : public QDialog {
    Q_OBJECT
public:
    explicit AppChooser(QWidget* parent = nullptr);

    // Runs the chooser modally. The chosen application's desktop-file id, or the path of a
    // .desktop file picked through "Other…"; empty when the user cancelled.
    static QString choose(QWidget* parent);

    QString chosen() const { return chosen_; }
    QLineEdit* search() const { return search_; }
    QListWidget* list() const { return list_; }

    // The locale name that picks an entry's Name in the interface language.
    static std::string language();

private:
    void filter(const QString& text);
    void pickOther();

    QLineEdit* search_;
    QListWidget* list_;
    QString chosen_;
};
