#pragma once

#include <QString>

class CExchangedText;
class CDialog;
class CListCtrl;
class CWndController;
class QWidget;

// Raised by Fail when a value is refused; UpdateData catches it and reports
// that the exchange did not get through.
struct CDataExchangeFailure {};

// One run of a dialog's data exchange, in one direction: save and validate
// (controls to fields) or load (fields to controls). The DDX_ calls run in the
// order the window's DoDataExchange gives.
class CDataExchange {
public:
    CDataExchange(CDialog* dialog, bool saveAndValidate)
        : m_pDlgWnd(dialog), m_bSaveAndValidate(saveAndValidate) {}

    // The control of an id, remembered as the one a refusal points at.
    QWidget* PrepareCtrl(int id);
    QWidget* PrepareEditCtrl(int id);
    // Puts the focus into the last prepared edit with its text selected and
    // ends the exchange.
    [[noreturn]] void Fail();

    CDialog* m_pDlgWnd;
    bool m_bSaveAndValidate;

private:
    QWidget* m_pLastControl = nullptr;
    bool m_bEditLastControl = false;
};

// The refusal text of a box that does not hold an integer.
inline constexpr const char* DDX_PARSE_INT_PROMPT = "请键入一个整数。";

void DDX_Text(CDataExchange* pDX, int id, QString& value);
// A growing text and a multi-line edit: an unchanged box is not read again,
// and only what has grown is shown.
void DDX_Text(CDataExchange* pDX, int id, CExchangedText& value);
void DDX_Text(CDataExchange* pDX, int id, int& value);
void DDX_Check(CDataExchange* pDX, int id, int& value);
// Binds a controller to its control (subclassing) the first time.
void DDX_Control(CDataExchange* pDX, int id, CWndController& control);
void DDX_Control(CDataExchange* pDX, int id, CListCtrl& control);
