#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QScrollArea;

// "Equipment-Image": picks a picture file, previews it and stores its bytes, unchanged, as a
// picture of one unit under a name the unit has for no other picture.
class frmEquipmentImage : public QDialog
{
    Q_OBJECT
public:
    explicit frmEquipmentImage(qint32 equipmentId, QWidget *parent = nullptr);

    // Opens the dialog modally for the unit and returns when it has closed.
    static void ShowEquipmentImageDetail(qint32 lngEquipmentID);

    // Checks the fields and the file, stores the picture and returns true; or tells the user
    // why not and returns false.
    bool SaveImageInEquipment();
    void cmdBrowse_Click();

    void done(int result) override;

private:
    bool VailidateFields();
    void showPreview(const QPixmap &picture);

    qint32 m_equipmentId;
    QLineEdit *m_txtPath;
    QLineEdit *m_txtFileName;
    QScrollArea *m_scroller;
    QLabel *m_imgImage;
};
