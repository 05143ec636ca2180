#pragma once

#include <QPointer>
#include <QToolButton>

class QMenu;

// The colour picker button of the dialogs. Its popup shows only the standard colours (with an
// automatic-colour button above them when asked for), the current colour selected, every time
// it opens: nothing chosen before is added to it.
class ColorPickerButton : public QToolButton {
    Q_OBJECT

public:
    explicit ColorPickerButton(QWidget* parent = nullptr);
    void setColor(int rgb);  // -1 automatic, below -1 none shown
    int color() const { return m_color; }
    void setShowAutomatic(bool show, const QString& automaticText = QString());
    // Builds the popup as it opens; tests look at it without showing it.
    QMenu* buildPopup();

signals:
    void colorChanged(int rgb);

private:
    void showPopup();
    void choose(int rgb);
    void updateIcon();
    int m_color = 0;
    bool m_showAutomatic = false;
    QString m_automaticText;
    QPointer<QMenu> m_popup;
};
