#pragma once

#include <QDialog>
#include <functional>
#include <string>

#include "dialogs/timeline_options/output_settings_store.h"

class SpinEdit;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The "Timeline Options" dialog: the layout's output size, format with its compressor, file,
// web page, transparency, quality and playback settings. OK writes every setting back as one
// undo step; Cancel writes nothing, not even a compressor chosen in the codec dialog.
class TimelineOptionsDialog : public QDialog {
    Q_OBJECT

public:
    explicit TimelineOptionsDialog(OutputSettingsStore& store, QWidget* parent = nullptr);

    void accept() override;

    // The codec dialog run by the Codec button: gets and may change the four codec values;
    // true on OK. Tests put a stand-in in place.
    using CodecEditor = std::function<bool(QWidget*, std::string*, int values[3])>;
    void setCodecEditor(CodecEditor editor) { m_codecEditor = std::move(editor); }

    QComboBox* formatList() const { return m_format; }
    QPushButton* codecButton() const { return m_codecButton; }
    QCheckBox* useFileBox() const { return m_useFile; }
    QLineEdit* fileEdit() const { return m_file; }
    QPushButton* browseButton() const { return m_browse; }
    QCheckBox* makeHtmlBox() const { return m_makeHtml; }
    QCheckBox* endQualityBox() const { return m_useEndQuality; }
    SpinEdit* qualityEdit() const { return m_quality; }
    SpinEdit* endQualityEdit() const { return m_endQuality; }
    QComboBox* frameRateBox() const { return m_fps; }
    QComboBox* directionList() const { return m_direction; }
    QComboBox* loopList() const { return m_loop; }
    SpinEdit* loopCountEdit() const { return m_loopCount; }
    QCheckBox* waitForLoadBox() const { return m_waitForLoad; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void load();
    void updateControls();
    void onFormatChosen();
    void normalizeFrameRateField();
    void editCodec();
    void browse();
    int selectedType() const;

    OutputSettingsStore& m_store;
    QString m_decimalSeparator;
    std::string m_codecIdentifier;
    int m_codecValues[3] = {0, 0, 0};
    // The layout's output file as read: the field shows it as text, which a name that is not
    // UTF-8 does not survive, so an unchanged field gives it back as it was.
    std::string m_readFile;
    CodecEditor m_codecEditor;

    SpinEdit* m_width = nullptr;
    SpinEdit* m_height = nullptr;
    QComboBox* m_format = nullptr;
    QPushButton* m_codecButton = nullptr;
    QCheckBox* m_useFile = nullptr;
    QLineEdit* m_file = nullptr;
    QPushButton* m_browse = nullptr;
    QCheckBox* m_makeHtml = nullptr;
    QCheckBox* m_openAfterRender = nullptr;
    QCheckBox* m_morphAlpha = nullptr;
    QLabel* m_thresholdLabel = nullptr;
    SpinEdit* m_threshold = nullptr;
    QLabel* m_qualityLabel = nullptr;
    SpinEdit* m_quality = nullptr;
    QCheckBox* m_useEndQuality = nullptr;
    QLabel* m_endQualityLabel = nullptr;
    SpinEdit* m_endQuality = nullptr;
    QLabel* m_speedLabel = nullptr;
    SpinEdit* m_speed = nullptr;
    QLabel* m_fpsLabel = nullptr;
    QComboBox* m_fps = nullptr;
    QLabel* m_directionLabel = nullptr;
    QComboBox* m_direction = nullptr;
    QLabel* m_loopLabel = nullptr;
    QComboBox* m_loop = nullptr;
    QLabel* m_loopCountLabel = nullptr;
    SpinEdit* m_loopCount = nullptr;
    QCheckBox* m_waitForLoad = nullptr;
};

// The timeline-options command: runs the dialog on the open layout; true when OK wrote it.
bool RunTimelineOptionsDialog(QWidget* parent);
