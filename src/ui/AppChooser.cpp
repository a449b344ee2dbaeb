/*
 * Fills a list with the installed applications, narrows it as the user types and leaves the result
 * in chosen_. There are two ways to accept: the current visible row gives its desktop-file id, and
 * pickOther() gives the path of a file that reads as an entry. Both set chosen_ before calling
 * QDialog::accept(), since choose() reads it once exec() returns.
 */
#include "ui/AppChooser.h"

#include "model/L10n.h"
#include "platform/desktop/DesktopEntry.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QIcon>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int idRole = Qt::UserRole;

// An icon that starts with a slash is loaded as a file. Anything else is looked up in the icon
// theme, with the generic executable icon as the fallback.
QIcon iconOf(const std::string& icon)
{
    const QString name = QString::fromStdString(icon);
    if (name.startsWith(QLatin1Char('/')))
        return QIcon(name);
    return QIcon::fromTheme(name, QIcon::fromTheme(QStringLiteral("application-x-executable")));
}

} // namespace

AppChooser::AppChooser(QWidget* parent)
    : QDialog(parent)
    , search_(new QLineEdit)
    , list_(new QListWidget)
{
    setWindowTitle(L("选择 App", "Choose an App"));
    auto* column = new QVBoxLayout(this);
    search_->setPlaceholderText(L("搜索", "Search"));
    search_->setClearButtonEnabled(true);
    column->addWidget(search_);
    list_->setIconSize(QSize(24, 24));
    list_->setUniformItemSizes(true);
    column->addWidget(list_, 1);

    for (const DesktopEntry::App& app : DesktopEntry::installed(language())) {
        auto* item = new QListWidgetItem(iconOf(app.icon), QString::fromStdString(app.name));
        item->setData(idRole, QString::fromStdString(app.id));
        item->setToolTip(QString::fromStdString(app.id));
        list_->addItem(item);
    }
    if (list_->count() > 0)
        list_->setCurrentRow(0);

    auto* buttons = new QDialogButtonBox;
    // With ResetRole the button box emits neither accepted nor rejected for this button, so the
    // dialog stays open while pickOther() runs.
    QPushButton* other = buttons->addButton(L("其他…", "Other…"), QDialogButtonBox::ResetRole);
    QPushButton* ok = buttons->addButton(L("选择", "Choose"), QDialogButtonBox::AcceptRole);
    buttons->addButton(L("取消", "Cancel"), QDialogButtonBox::RejectRole);
    ok->setDefault(true);
    column->addWidget(buttons);

    connect(search_, &QLineEdit::textChanged, this, &AppChooser::filter);
    connect(other, &QPushButton::clicked, this, &AppChooser::pickOther);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto accept = [this] {
        // A search without a match leaves no visible current row. Choose then does nothing, rather
        // than return an application the user can't see.
        if (QListWidgetItem* item = list_->currentItem(); item && !item->isHidden()) {
            chosen_ = item->data(idRole).toString();
            QDialog::accept();
        }
    };
    connect(buttons, &QDialogButtonBox::accepted, this, accept);
    connect(list_, &QListWidget::itemActivated, this, accept);
    resize(420, 480);
}

QString AppChooser::choose(QWidget* parent)
{
    AppChooser chooser(parent);
    return chooser.exec() == QDialog::Accepted ? chooser.chosen() : QString();
}

std::string AppChooser::language()
{
    return L10n::isChinese() ? "zh_CN" : "en";
}

void AppChooser::filter(const QString& text)
{
    const QString wanted = text.trimmed();
    QListWidgetItem* first = nullptr;
    for (int i = 0; i < list_->count(); ++i) {
        QListWidgetItem* item = list_->item(i);
        const bool match = wanted.isEmpty() || item->text().contains(wanted, Qt::CaseInsensitive) ||
                           item->data(idRole).toString().contains(wanted, Qt::CaseInsensitive);
        item->setHidden(!match);
        if (match && !first)
            first = item;
    }
    // A current row that still matches is kept, so typing on doesn't move the selection. Otherwise
    // the first match becomes current and Enter takes it; with no match, first is null.
    if (!list_->currentItem() || list_->currentItem()->isHidden())
        list_->setCurrentItem(first);
}

void AppChooser::pickOther()
{
    const QString path = QFileDialog::getOpenFileName(
        this, L("选择一个应用启动项", "Choose an application entry"),
        QStringLiteral("/usr/share/applications"),
        L("应用启动项 (*.desktop)", "Application entries (*.desktop)"));
    if (path.isEmpty())
        return;
    // Cancelling the file dialog or picking an unreadable entry returns to the list with chosen_
    // untouched.
    if (!DesktopEntry::read(QFile::encodeName(path).toStdString())) {
        QMessageBox::warning(this, windowTitle(),
                             L("这个文件不是可以打开的应用启动项。",
                               "This file is not an application entry that can be opened."));
        return;
    }
    chosen_ = path;
    QDialog::accept();
}
