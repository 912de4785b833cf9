#pragma once

#include "platform/window/CDialog.h"
#include "platform/window/CListCtrl.h"

#include <QString>

// Control ids of the personnel window's template.
enum PersonnelControlId {
    IDC_PERSONNEL_LIST = 1020,
    IDC_PERSONNEL_ADD = 1021,
    IDC_PERSONNEL_MODIFY = 1022,
    IDC_PERSONNEL_DELETE = 1023,
    IDC_PERSONNEL_FIND = 1024,
    IDC_PERSONNEL_SAVE = 1029,
    IDC_PERSONNEL_CLOSE = 1030,
};

// The card-holder list: four sample rows every time it opens, a delete command
// for the selected row and a save command that writes the list as GBK text to
// "人员信息.txt" in the working directory. Run it with DoModal; nothing is
// passed in or read back.
class CPersonnelDlg : public CDialog {
public:
    CPersonnelDlg();

    // The name of the saved file, relative to the working directory.
    static const QString s_strFileName;

protected:
    bool OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;

private:
    void OnButtonAdd();
    void OnButtonModify();
    void OnButtonDelete();
    void OnButtonFind();
    void OnButtonSave();
    void OnButtonClose();

    int m_nDeleteIndex = -1;
    CListCtrl m_listPersonnel;
};
