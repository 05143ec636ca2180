#pragma once

#include <QString>
#include <functional>

class QWidget;

// Runs an edit that the engine may refuse (a paste or a new dot past a morph's dot cap, a
// delete of items that went away) with the engine's reason emptied first. On a refusal
// *refusal, when given, becomes the text that tells the user why: the engine's reason under a
// heading saying the change was not made, or the result's error text when the engine gave no
// reason. The edit's result.
int RunRefusableEdit(const std::function<int()>& edit, QString* refusal);

// Shows a refusal's text as an error; nothing for an empty one.
void ShowEditRefusal(QWidget* parent, const QString& refusal);
