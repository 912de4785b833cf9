/*
 * Moves values between a dialog's controls and its fields, one control per DDX_ call, in the
 * direction m_bSaveAndValidate gives. A text, integer or check exchange first prepares its
 * control, which the exchange remembers so that a refusal later in the same call can point at it.
 * A refusal leaves as an exception: the exchange calls after it do not run, while fields saved
 * before it keep their new values.
 */
#include "platform/window/CDataExchange.h"

#include "platform/window/CDialog.h"
#include "platform/window/CExchangedText.h"
#include "platform/window/CListCtrl.h"
#include "platform/window/CMultiLineEdit.h"
#include "platform/window/CWndController.h"
#include "platform/window/ControlProperties.h"
#include "platform/window/IntegerText.h"
#include "platform/window/MessageBoxService.h"

#include <QLineEdit>

QWidget* CDataExchange::PrepareCtrl(int id) {
    m_pLastControl = m_pDlgWnd->GetDlgItem(id);
    m_bEditLastControl = false;
    return m_pLastControl;
}

QWidget* CDataExchange::PrepareEditCtrl(int id) {
    QWidget* control = PrepareCtrl(id);
    // Set after PrepareCtrl, which clears it.
    m_bEditLastControl = true;
    return control;
}

void CDataExchange::Fail() {
    if (m_bSaveAndValidate && m_pLastControl) {
        m_pDlgWnd->GotoDlgCtrl(m_pLastControl);
        if (m_bEditLastControl) {
            if (auto* edit = qobject_cast<QLineEdit*>(m_pLastControl))
                edit->selectAll();
            else if (auto* text = qobject_cast<CMultiLineEdit*>(m_pLastControl))
                text->selectAll();
        }
    }
    throw CDataExchangeFailure{};
}

void DDX_Text(CDataExchange* pDX, int id, QString& value) {
    QWidget* control = pDX->PrepareEditCtrl(id);
    if (pDX->m_bSaveAndValidate)
        value = GetWindowText(control);
    else
        SetWindowText(control, value);
}

// The box has to be the one last marked, with its change count unmoved since then, and the text
// must not have become shorter than what was shown. Otherwise the box is read or filled as a
// whole.
bool CExchangedText::IsShownIn(const CMultiLineEdit* box) const {
    return box && m_pShownIn == box && box->ChangeCount() == m_nShownChangeCount &&
           m_text.size() >= m_nShown;
}

void CExchangedText::MarkShown(const CMultiLineEdit* box) {
    m_pShownIn = box;
    m_nShownChangeCount = box ? box->ChangeCount() : 0;
    m_nShown = m_text.size();
}

void DDX_Text(CDataExchange* pDX, int id, CExchangedText& value) {
    QWidget* control = pDX->PrepareEditCtrl(id);
    auto* box = qobject_cast<CMultiLineEdit*>(control);
    if (pDX->m_bSaveAndValidate) {
        if (value.IsShownIn(box))
            value.DropUnshown();
        else if (box)
            value = box->Content();
        else
            value = GetWindowText(control);
    } else if (value.IsShownIn(box)) {
        box->Append(value.Unshown());
    } else if (box) {
        box->SetContent(value.Runs());
    } else {
        SetWindowText(control, value.Str());
    }
    // Marked last, so that a change count moved by the writing above is not taken for an edit at
    // the next exchange.
    value.MarkShown(box);
}

void DDX_Text(CDataExchange* pDX, int id, int& value) {
    QWidget* control = pDX->PrepareEditCtrl(id);
    if (!pDX->m_bSaveAndValidate) {
        SetWindowText(control, QString::number(value));
        return;
    }
    const std::optional<int> parsed = ParseDialogInteger(GetWindowText(control));
    if (!parsed) {
        // The message comes before Fail, which throws. The field is therefore written only from a
        // parsed number and keeps its old value on a refusal.
        AfxMessageBox(QString::fromUtf8(DDX_PARSE_INT_PROMPT));
        pDX->Fail();
    }
    value = *parsed;
}

void DDX_Check(CDataExchange* pDX, int id, int& value) {
    QWidget* control = pDX->PrepareCtrl(id);
    if (pDX->m_bSaveAndValidate)
        value = QueryCheck(control);
    else
        SendCheck(control, value);
}

// The direction plays no part: whichever exchange runs first binds the controller, by default the
// load in OnInitDialog.
void DDX_Control(CDataExchange* pDX, int id, CWndController& control) {
    if (!control.IsAttached())
        control.SubclassDlgItem(id, pDX->m_pDlgWnd);
}

void DDX_Control(CDataExchange* pDX, int id, CListCtrl& control) {
    if (!control.IsAttached())
        control.Attach(pDX->m_pDlgWnd->GetDlgItem(id));
}
