#pragma once

#include <QDialog>

class ColorPickerButton;
class QComboBox;
class QLabel;

// The values the customise-item dialog edits. Scheme, opacity, style and size are the command
// ids of the matching menu commands (ID_EDIT_DOTSCHEME_SOLID, ID_EDIT_DOTOPACITY_MIX, ...), so
// "mixed" and "automatic" are values like any other; a value that no list item carries comes
// back unchanged from OK. The colour is 0xRRGGBB, -1 automatic.
struct CustomizeItemValues {
    int kind = 0;           // 0 dots, 1 lines, 2 triangles
    bool isDefault = true;  // the morph's default, else the selected dots or lines
    int scheme = 0;
    int color = 0;
    int opacity = 0;
    int style = 0;
    int size = 0;
};

// The appearance of dots, lines or triangles: colour scheme, colour, opacity, style and size,
// as the morph's default or for the selected items. It only collects the values; the command
// that opens it applies them.
class CustomizeItemDialog : public QDialog {
    Q_OBJECT

public:
    CustomizeItemDialog(const CustomizeItemValues& values, QWidget* parent = nullptr);

    const CustomizeItemValues& values() const { return m_values; }
    QComboBox* schemeList() const { return m_lists[0]; }
    QComboBox* opacityList() const { return m_lists[1]; }
    QComboBox* styleList() const { return m_lists[2]; }
    QComboBox* sizeList() const { return m_lists[3]; }
    ColorPickerButton* colorButton() const { return m_color; }

    void accept() override;

private:
    CustomizeItemValues m_values;
    QComboBox* m_lists[4] = {};
    ColorPickerButton* m_color = nullptr;
};

// Runs the dialog; true on OK with *values updated.
bool RunCustomizeItemDialog(QWidget* parent, CustomizeItemValues* values);
