#!/usr/bin/env bash
# Proves that the source checks catch what they are for: each kind of wrong include, each way
# around the engine facade, each way of reading a test switch, each file named like one in
# another folder and each Qt-side class not named as Qt names is put into a scratch copy of the
# sources in turn, and the check must fail naming it; what is allowed must pass. (The named-write
# check judges built objects: scripts/named_writes_test.sh proves it.)
# Usage: source_checks_test.sh SOURCE_DIR
set -euo pipefail
source_dir=$(cd "${1:?usage: source_checks_test.sh SOURCE_DIR}" && pwd)
scripts="$source_dir/scripts"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
(cd "$source_dir" && find engine render media sharing ui dialogs app tests \
  -type f \( -name '*.h' -o -name '*.cpp' \) -print0 | tar -cf - --null -T -) | tar -xf - -C "$scratch"

failures=0
# expect CHECK FILE LINE pass|fail: adds LINE to FILE in the scratch copy (a new FILE holds only
# LINE), runs CHECK and restores.
expect() {
  local check=$1 file=$2 line=$3 wanted=$4 output verdict
  if [[ -e $scratch/$file ]]; then cp "$scratch/$file" "$scratch/$file.orig"; fi
  printf '%s\n' "$line" >>"$scratch/$file"
  if output=$(bash "$scripts/$check" "$scratch" 2>&1); then verdict=pass; else verdict=fail; fi
  if [[ -e $scratch/$file.orig ]]; then mv "$scratch/$file.orig" "$scratch/$file"
  else rm "$scratch/$file"; fi
  if [[ $verdict != "$wanted" ]]; then
    echo "$check should $wanted on $file: $line"
    echo "$output"
    failures=$((failures + 1))
  elif [[ $wanted == fail && $output != *"$file"* ]]; then
    echo "$check failed on $file without naming it: $output"
    failures=$((failures + 1))
  fi
}

# expect_each CHECK: expect for every "pass|FILE|LINE" or "fail|FILE|LINE" on standard input.
expect_each() {
  local wanted file line
  while IFS='|' read -r wanted file line; do expect "$1" "$file" "$line" "$wanted"; done
}

bash "$scripts/check_layers.sh" "$scratch" >/dev/null || { echo "the untouched sources fail"; exit 1; }
bash "$scripts/check_file_names.sh" "$scratch" >/dev/null ||
  { echo "the untouched sources share file names"; exit 1; }
bash "$scripts/check_engine_facade.sh" "$scratch" >/dev/null ||
  { echo "the untouched sources go around the engine facade"; exit 1; }
bash "$scripts/check_qt_names.sh" "$scratch" >/dev/null ||
  { echo "the untouched sources have a class not named as Qt names"; exit 1; }
bash "$scripts/no_test_switches_test.sh" "$scratch" >/dev/null ||
  { echo "the untouched sources read test switches"; exit 1; }

expect_each check_layers.sh <<'EOF'
fail|engine/core/engine_core.cpp|#include "ui/bridge/engine_facade.h"
fail|engine/core/engine_core.cpp|#include "dialogs/codec/codec_dialog.h"
fail|engine/core/engine_core.cpp|#include "app/frame/main_frame.h"
fail|engine/core/engine_core.cpp|#include "render/driver/render_driver.h"
fail|engine/core/engine_core.cpp|#include <QString>
fail|engine/core/engine_core.cpp|#include <QtCore/QString>
fail|engine/core/engine_core.cpp|#include "../../app/frame/main_frame.h"
fail|engine/core/engine_core.cpp|#include "engine/../app/frame/main_frame.h"
fail|render/driver/render_driver.cpp|#include "dialogs/codec/codec_dialog.h"
fail|render/driver/render_driver.cpp|#include "media/codec_list.h"
fail|render/driver/render_driver.cpp|#include <qglobal.h>
fail|media/codec_list.cpp|#include "app/frame/main_frame.h"
fail|media/codec_list.cpp|#include "render/driver/render_driver.h"
fail|media/codec_list.cpp|#include <QObject>
fail|sharing/clients/gallery_upload.cpp|#include "ui/bridge/engine_facade.h"
fail|sharing/clients/gallery_upload.cpp|#include "render/driver/render_driver.h"
fail|sharing/clients/gallery_upload.cpp|#include <qt6keychain/keychain.h>
fail|ui/bridge/engine_facade.cpp|#include "dialogs/codec/codec_dialog.h"
fail|ui/bridge/engine_facade.cpp|#include "app/frame/main_frame.h"
fail|ui/bridge/engine_facade.cpp|#include "../../app/frame/main_frame.h"
fail|dialogs/codec/codec_dialog.cpp|#include "app/frame/main_frame.h"
fail|dialogs/codec/codec_dialog.cpp|#include "dialogs/../app/frame/main_frame.h"
fail|dialogs/codec/codec_dialog.cpp|#include "../../app/frame/main_frame.h"
fail|dialogs/codec/codec_dialog.cpp|#include "../../app/no_such_header.h"
pass|media/codec_list_test.cpp|#include "render/driver/render_driver.h"
pass|dialogs/codec/codec_dialog.cpp|#include "dialogs/../ui/bridge/engine_facade.h"
pass|dialogs/codec/codec_dialog.cpp|#include "codec_settings.h"
pass|app/frame/main_frame.cpp|#include "dialogs/codec/codec_dialog.h"
pass|render/driver/render_driver.cpp|#include "engine/core/engine_core.h"
EOF

expect_each check_engine_facade.sh <<'EOF'
fail|app/render/render_output.cpp|#include "render/driver/render_driver.h"
fail|app/views/picture_view.h|#include "engine/editing/editing_state.h"
fail|dialogs/codec/codec_dialog.cpp|#include "engine/document/layout_document.h"
fail|dialogs/codec/codec_dialog.h|#include "engine/no_such_header.h"
fail|app/frame/main_frame.cpp|#include "../../engine/model/layout.h"
fail|app/frame/main_frame.cpp|#include "dialogs/../engine/core/engine_globals.h"
pass|app/frame/main_frame.cpp|#include "engine/core/engine_result.h"
pass|app/frame/main_frame.cpp|#include "../../engine/model/output_settings.h"
pass|dialogs/codec/codec_dialog.cpp|#include "media/codec_list.h"
pass|app/render/render_output_test.cpp|#include "render/driver/render_driver.h"
pass|app/views/picture_test_engine.h|#include "engine/editing/editing_state.h"
pass|ui/bridge/engine_facade.cpp|#include "engine/document/layout_document.h"
EOF

expect_each no_test_switches_test.sh <<'EOF'
fail|app/core/program.cpp|static bool slow = qEnvironmentVariableIsSet("TAVROLIN_SLOW");
fail|ui/settings/app_settings.cpp|static const char* name = "TAVROLIN_ANY_NAME_AT_ALL";
fail|dialogs/codec/codec_dialog.cpp|static auto value = qgetenv(QByteArray("TAVROLIN_") + "X");
fail|app/frame/main_frame.cpp|static auto value = std::getenv(TAVROLIN_SWITCH_NAME);
pass|app/frame/main_frame_test.cpp|static auto value = std::getenv("TAVROLIN_FIXTURE");
pass|app/core/program.cpp|static auto value = std::getenv("QT_QPA_PLATFORM");
EOF

while IFS='|' read -r wanted file line; do
  expect check_file_names.sh "$file" "$line" "$wanted"
done <<'EOF'
fail|render/views/main_frame.h|#pragma once
fail|engine/core/codec_dialog.cpp|
fail|app/frame/engine_core.h|#pragma once
fail|tests/support/main_frame.cpp|
fail|ui/commands/windows_main.cpp|
fail|engine/core/check_main.h|#pragma once
pass|app/frame/main_frame_layout.cpp|
pass|tests/checks/check_main.h|#pragma once
EOF

# A class is written on one table line with \n between its lines.
while IFS='|' read -r wanted file line; do
  expect check_qt_names.sh "$file" "${line//\\n/$'\n'}" "$wanted"
done <<'EOF'
fail|app/frame/main_frame.cpp|class Stray {\npublic:\n    int GetCount() const;\n};
fail|ui/widgets/spin_edit.h|struct Stray {\n    static void Reset();\n};
fail|dialogs/codec/codec_dialog.h|class Stray : public QDialog {\n    Q_OBJECT\n\npublic:\n    [[nodiscard]] virtual QString Title() const;\n};
fail|tests/journey/journey_driver.cpp|class Outer {\n    class Inner {\n        bool IsDone();\n    };\n};
fail|app/frame/main_frame.cpp|void f() {\n    struct Local : QObject {\n        void OnDone();\n    };\n}
fail|app/views/picture_view.h|class CPictureView {};
fail|dialogs/codec/codec_dialog.h|class CXTCodecBox {\n};
fail|app/views/picture_view.h|class PicBox : public QWidget {};
fail|app/timeline/timeline_view.h|class TimelinePicStrip {};
fail|dialogs/codec/codec_dialog.h|struct CodecDlg {};
pass|app/frame/main_frame.cpp|class Stray {\npublic:\n    explicit Stray(int);\n    ~Stray();\n    int count() const;\n    void setCount(int count) { m_count = Compute(count); }\n    Q_DISABLE_COPY(Stray)\n    int m_count = Compute(1);\n};
pass|app/frame/main_frame_test.cpp|class StrayTest : public ::testing::Test {\n    void SetUp() override;\n    void TearDown() override;\n};
pass|app/views/picture_test_engine.h|class StrayEngine : public DotEngine {\n    int GetMorphCount() override;\n};
pass|ui/bridge/fake_engine_api.h|struct StrayEngine : FakeEngineApi {\n    int GetDotCount(int) override;\n};
pass|engine/core/engine_core.cpp|class Engine {\n    int GetCount() const;\n};
pass|app/frame/main_frame.cpp|static QString LookupLocal(int id);
pass|app/frame/main_frame.cpp|class Compressor {};
EOF

[[ $failures -eq 0 ]] && echo "the source checks catch every kind of wrong line" || exit 1
