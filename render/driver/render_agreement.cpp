#include "render/driver/render_agreement.h"

#include <utility>

#include "engine/core/engine_result.h"
#include "engine/files/file_failure.h"
#include "engine/files/permission_shortfalls.h"
#include "engine/files/replacement_file.h"
#include "engine/model/output_file_list.h"

namespace {

std::shared_ptr<const AgreedTargets>& PendingAgreement() {
    static std::shared_ptr<const AgreedTargets> agreed;
    return agreed;
}

}  // namespace

PlannedFile PlanFile(const std::string& path) {
    if (OutputTarget found; CheckOutputTarget(path, &found) != Ok) {
        RecordOutputRefusal(path, found);
        return PlannedFile{path, std::nullopt, true};
    }
    return PlannedFile{path, ReadRegularFileIdentity(path)};
}

void AgreeToRenderFiles(const std::vector<PlannedFile>& plan) {
    if (plan.empty()) {
        PendingAgreement() = nullptr;
        return;
    }
    auto agreed = std::make_shared<AgreedTargets>();
    agreed->reserve(plan.size());
    for (const PlannedFile& file : plan) agreed->emplace(file.path, file.found);
    PendingAgreement() = std::move(agreed);
}

std::shared_ptr<const AgreedTargets> TakeAgreedRenderFiles() {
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

std::shared_ptr<const AgreedTargets> StartRenderToFiles() {
    OutputFileList().clear();
    PlacedRenderFiles().clear();
    KeptRenderFiles().clear();
    ClearFileFailure();
    ClearPermissionShortfalls();
    return TakeAgreedRenderFiles();
}
