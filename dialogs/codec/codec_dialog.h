#pragma once

#include <QDialog>
#include <string>
#include <vector>

#include "media/codec_list.h"

class SpinEdit;
class QCheckBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;

// The "Video Compression" dialog: the compressors compressed AVI can use, with the quality,
// data rate and key-frame interval of the one picked. The caller sets the public fields, runs
// it and on OK reads them back. A stored identifier that names no compressor here selects the
// preferred one, as an empty one does.
class CodecDialog : public QDialog {
    Q_OBJECT

public:
    explicit CodecDialog(QWidget* parent = nullptr);

    // List the "(Prompt each time)" entry, whose identifier is empty.
    bool withPrompt = false;
    std::string identifier;
    int quality = 0;
    int dataRate = 0;
    int keyFrames = 0;
    // The timeline the compressor is for: DV has a size and rate of its own, and the dialog
    // says what it makes of these before OK. Filled from the open layout; zeros for none.
    struct Timeline {
        int width = 0;
        int height = 0;
        float fps = 0.0f;
        int frames = 0;
    } timeline;

    int exec() override;
    void accept() override;

    // The compressors offered; tests put a list in place before exec (empty: the real one).
    void setEntries(std::vector<CodecEntry> entries) { m_entries = std::move(entries); }
    // Fills the controls from the fields, as opening does.
    void load();

    QListWidget* list() const { return m_list; }
    SpinEdit* qualityEdit() const { return m_quality; }
    SpinEdit* dataRateEdit() const { return m_dataRate; }
    SpinEdit* keyFrameEdit() const { return m_keyFrames; }
    QCheckBox* dataRateBox() const { return m_useDataRate; }
    QCheckBox* keyFrameBox() const { return m_useKeyFrames; }
    QGroupBox* optionsGroup() const { return m_options; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* configureButton() const { return m_configure; }
    QPushButton* aboutButton() const { return m_about; }
    // What DV makes of the timeline; hidden for every other compressor.
    QLabel* dvNotice() const { return m_dvNotice; }

private:
    void buildControls();
    void updateControls();
    int selectedFlags() const;

    std::vector<CodecEntry> m_entries;
    int m_dv[3] = {2000, 2007, 2012};
    bool m_loaded = false;
    QListWidget* m_list = nullptr;
    QGroupBox* m_options = nullptr;
    QLabel* m_qualityLabel = nullptr;
    SpinEdit* m_quality = nullptr;
    QCheckBox* m_useDataRate = nullptr;
    QLabel* m_dataRateLabel = nullptr;
    SpinEdit* m_dataRate = nullptr;
    QCheckBox* m_useKeyFrames = nullptr;
    QLabel* m_keyFramesLabel = nullptr;
    SpinEdit* m_keyFrames = nullptr;
    QPushButton* m_configure = nullptr;
    QPushButton* m_about = nullptr;
    QPushButton* m_ok = nullptr;
    QLabel* m_dvNotice = nullptr;
};

// Runs the dialog for a render whose layout leaves the compressor open (or names one this
// program lacks); on OK the settings text "identifier|quality|rate|key frames".
bool ChooseRenderCodec(QWidget* parent, const std::string& stored, std::string* codec);
