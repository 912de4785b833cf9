#pragma once

#include "controls/button/CIconButton.h"
#include "platform/window/CDialog.h"
#include "platform/window/CListCtrl.h"
#include "res/ResourceIds.h"

#include <QString>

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
    CIconButton m_btnDelete;
    CListCtrl m_listPersonnel;
    CIconButton m_btnFind;
    CIconButton m_btnSave;
    CIconButton m_btnModify;
    CIconButton m_btnClose;
    CIconButton m_btnAdd;
};
