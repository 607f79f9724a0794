#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

// The About box: the product's picture, name and installed version, the maker's rights notice
// and a link that shows the licence agreement (License.txt in the data root).
class frmAbout : public QDialog
{
    Q_OBJECT
public:
    explicit frmAbout(QWidget *parent = nullptr);

    // The licence agreement the link shows.
    static QString licenseFilePath();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildControls();
    void Form_Load();
    void lblLink_Click();

    QLabel *m_imgTM = nullptr;
    QLabel *m_lblProductName = nullptr;
    QLabel *m_lblVersion = nullptr;
    QLabel *m_lblCopyright = nullptr;
    QLabel *m_lblLicense = nullptr;
    QLabel *m_lblLink = nullptr;
    QWidget *m_fraLine = nullptr;
    QPushButton *m_cmdExit = nullptr;
};
