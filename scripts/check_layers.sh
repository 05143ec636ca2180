#!/usr/bin/env bash
# The Qt layers include one way: app/ may include dialogs/ and ui/, dialogs/ may include ui/, and
# ui/ includes neither (the Qt-free modules are open to all three). Fails naming every include
# that runs the wrong way.
set -euo pipefail
source_dir=${1:?usage: check_layers.sh SOURCE_DIR}
cd "$source_dir"

status=0
check() {
  local folder=$1 forbidden=$2 hits
  [[ -d $folder ]] || return 0
  hits=$(grep -rnE --include='*.h' --include='*.cpp' \
    "^[[:space:]]*#[[:space:]]*include[[:space:]]*[\"<]($forbidden)/" "$folder" || true)
  if [[ -n $hits ]]; then
    echo "$folder/ must not include $forbidden/:"
    echo "$hits"
    status=1
  fi
}
check dialogs app
check ui 'app|dialogs'
[[ $status -eq 0 ]] && echo "includes run one way: app -> dialogs -> ui"
exit $status
