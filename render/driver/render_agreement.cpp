/*
 * Holds state that passes from the question before a render to files into that render.
 * AgreeToRenderFiles stores the agreed targets, and the first TakeAgreedRenderFiles hands them
 * over. StartRenderToFiles empties the placed, kept and unchecked lists, the file failure and the
 * permission shortfalls, then takes the agreement.
 */
#include "render/driver/render_agreement.h"

#include <utility>

#include "engine/core/engine_result.h"
#include "engine/core/file_failure.h"
#include "engine/model/output_file_list.h"
#include "engine/placing/permission_shortfalls.h"
#include "engine/placing/replacement_file.h"

namespace {

std::shared_ptr<const AgreedTargets>& PendingAgreement() {
    static std::shared_ptr<const AgreedTargets> agreed;
    return agreed;
}

}  // namespace

void AgreeToRenderFiles(const std::vector<PlannedFile>& plan) {
    if (plan.empty()) {
        PendingAgreement() = nullptr;
        return;
    }
    auto agreed = std::make_shared<AgreedTargets>();
    agreed->reserve(plan.size());
    for (const PlannedFile& file : plan) agreed->emplace(file.path, AgreedTarget(file));
    PendingAgreement() = std::move(agreed);
}

std::shared_ptr<const AgreedTargets> TakeAgreedRenderFiles() {
    // Leaves null behind, so a second take answers null and that render has no agreement.
    return std::exchange(PendingAgreement(), nullptr);
}

std::vector<PlacedFile>& PlacedRenderFiles() {
    static std::vector<PlacedFile> files;
    return files;
}

std::vector<std::string>& KeptRenderFiles() {
    static std::vector<std::string> files;
    return files;
}

std::vector<std::string>& UncheckedRenderFiles() {
    static std::vector<std::string> files;
    return files;
}

std::shared_ptr<const AgreedTargets> StartRenderToFiles() {
    OutputFileList().clear();
    PlacedRenderFiles().clear();
    KeptRenderFiles().clear();
    UncheckedRenderFiles().clear();
    ClearFileFailure();
    ClearPermissionShortfalls();
    // Taken after the clearing, so each agreement serves at most one render.
    return TakeAgreedRenderFiles();
}
