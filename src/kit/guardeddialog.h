#pragma once

#include <QDialog>

// A dialog that can be kept from closing: while a record screen adds or modifies a record, the
// title bar's close button, Alt+F4, Escape and close() all leave it open. The screen closes
// itself again once EnableCloseButton(true) has been called (after a save or revert). A refused
// close is answered with kStaysOpenMessage.
class GuardedDialog : public QDialog
{
    Q_OBJECT
public:
    explicit GuardedDialog(QWidget *parent = nullptr);

    static constexpr const char *kStaysOpenMessage = "Save or revert the changes first.";

    // Allows or refuses closing; 0 when done, also when it already was in that state.
    short EnableCloseButton(bool enable);
    bool isCloseEnabled() const { return m_closeEnabled; }
    // What a refused close is answered with; empty: nothing is said.
    void setStaysOpenMessage(const QString &message) { m_staysOpenMessage = message; }

    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void tellWhyItStaysOpen();

    bool m_closeEnabled = true;
    QString m_staysOpenMessage = QLatin1String(kStaysOpenMessage);
};
