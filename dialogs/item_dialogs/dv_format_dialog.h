#pragma once

#include <QDialog>

class QComboBox;

// The DV encoder's video standard, resolution and format (the values 2000/2001, 2012..2015 and
// 2007..2009 of the codec settings). The movie writer makes full-size DVSD only, so the other
// resolutions and formats are listed but disabled.
class DvFormatDialog : public QDialog {
    Q_OBJECT

public:
    DvFormatDialog(int videoStandard, int dvFormat, int resolution, QWidget* parent = nullptr);

    int videoStandard() const { return m_standard; }
    int dvFormat() const { return m_format; }
    int resolution() const { return m_resolution; }
    QComboBox* resolutionList() const { return m_resolutionList; }
    QComboBox* formatList() const { return m_formatList; }

    // The list positions of the values and back: resolution item = (resolution - 2012) +
    // 4 x (standard - 2000); format item = format - 2007.
    static int resolutionItem(int videoStandard, int resolution);
    static void fromResolutionItem(int item, int* videoStandard, int* resolution);

    void accept() override;

private:
    int m_standard;
    int m_format;
    int m_resolution;
    QComboBox* m_resolutionList = nullptr;
    QComboBox* m_formatList = nullptr;
};

// Runs the dialog (the codec dialog's configure button for the DV encoder); true on OK with
// the three values updated.
bool RunDVFormatDialog(QWidget* parent, int* videoStandard, int* dvFormat, int* resolution);
