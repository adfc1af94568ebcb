/*
 * Shows the standard error box, or returns a queued test answer before any box is built.
 */
#include "platform/qt/Qt.MessageBox.h"

#include "platform/qt/Qt.MainForm.h"
#include "platform/qt/Qt.Text.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace vcl {

TModalResult MessageDlg(const std::string& AText, const std::string& ATitulo, TMsgDlgButtons AButtons) {
    const QString caption = QGuiApplication::applicationDisplayName();
    // The hook records the title or, when it is empty, the application's display name, together
    // with the text.
    if (auto answer = TakeNextAnswer(ATitulo.empty() ? FromQString(caption) : ATitulo, AText)) return *answer;

    // With a title, the title is the main text and AText the informative text beneath it; without
    // one, AText is the main text.
    QMessageBox box(QMessageBox::Critical, caption, ToQString(ATitulo.empty() ? AText : ATitulo),
                    QMessageBox::NoButton, MainForm());
    box.setObjectName("MessageDlg");
    box.setTextFormat(Qt::PlainText);
    if (!ATitulo.empty()) box.setInformativeText(ToQString(AText));
    if (AButtons == TMsgDlgButtons::YesNo) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setEscapeButton(QMessageBox::No);
    } else {
        box.setStandardButtons(QMessageBox::Ok);
        box.setEscapeButton(QMessageBox::Ok);
    }
    switch (box.exec()) {
        case QMessageBox::Yes: return mrYes;
        case QMessageBox::No: return mrNo;
        // Any other result of exec maps to the negative answer of the button set: No for Yes/No,
        // Ok otherwise.
        default: return AButtons == TMsgDlgButtons::YesNo ? mrNo : mrOk;
    }
}

}  // namespace vcl
