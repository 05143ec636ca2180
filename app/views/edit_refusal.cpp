#include "app/views/edit_refusal.h"

#include "app/frame/layout_guard.h"
#include "engine/core/engine_result.h"
#include "ui/bridge/engine_facade.h"
#include "ui/services/ui_services.h"
#include "ui/text/text_helpers.h"

int RunRefusableEdit(const std::function<int()>& edit, QString* refusal) {
    EngineApi& engine = TheEngine();
    engine.ClearEngineMessage();
    const int result = edit();
    if (refusal == nullptr) return result;
    refusal->clear();
    if (result == EngineResult::Ok) return result;
    const std::string reason = engine.GetEngineMessage();
    // The engine's reason says what stood in the way; the result's own text would call a
    // morph at its dot cap "out of memory".
    *refusal = reason.empty() ? ErrorText(result)
                              : LookupText("ERR_EDIT_REFUSED") + QStringLiteral("\n\n") +
                                    LookupText("ERR_PICTURE_LOADFAIL_REASON") +
                                    QString::fromUtf8(reason.c_str());
    return result;
}

void ShowEditRefusal(QWidget* parent, const QString& refusal) {
    if (!refusal.isEmpty()) ShowMessage(parent, refusal, MessageKind::Error);
}
