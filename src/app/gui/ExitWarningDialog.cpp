#include "app/gui/ExitWarningDialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "app/gui/DialogUnits.h"

namespace pv::gui {

// Laid out, not placed: the warning's lines wrap at the dialog's width and
// take the height their text needs, so the whole text shows in any font.
ExitWarningDialog::ExitWarningDialog(QWidget* parent) : QDialog(parent), m_password(new QLineEdit(this)) {
    setObjectName("exitWarning");
    setWindowTitle("Warning!");
    const DialogUnits du(fontMetrics());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(du.X(7), du.Y(7), du.X(7), du.Y(7));
    layout->setSpacing(du.Y(2));
    for (const char* line : {"Warning:", "This program is designed to operate 24 hours a day.",
                             "If you exit, you will be unable to receive content from other stations."}) {
        auto* label = new QLabel(line, this);
        label->setWordWrap(true);
        layout->addWidget(label);
    }
    auto* passwordRow = new QHBoxLayout;
    passwordRow->addWidget(new QLabel("Password:", this));
    m_password->setObjectName("password");
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setMinimumWidth(du.X(80));
    passwordRow->addWidget(m_password);
    passwordRow->addStretch();
    layout->addSpacing(du.Y(3));
    layout->addLayout(passwordRow);
    layout->addStretch();
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    FitToText(du.X(186));
    m_password->setFocus();
}

// As wide as the layout's width in dialog units (wider where the font's
// words or buttons need it), as high as the wrapped text then needs.
void ExitWarningDialog::FitToText(int width) {
    QLayout* layout = this->layout();
    layout->activate();
    width = std::max(width, layout->minimumSize().width());
    const int height = std::max(layout->totalHeightForWidth(width), layout->totalMinimumSize().height());
    setFixedSize(width, height);
}

std::string ExitWarningDialog::Typed() const { return m_password->text().toStdString(); }

std::optional<std::string> WindowExitWarning::Ask() {
    ExitWarningDialog dialog(&m_window);
    m_open = &dialog;
    const bool ok = dialog.exec() == QDialog::Accepted;
    m_open = nullptr;
    if (!ok) return std::nullopt;
    return dialog.Typed();
}

void WindowExitWarning::Dismiss() {
    if (m_open) m_open->reject();
}

}  // namespace pv::gui
