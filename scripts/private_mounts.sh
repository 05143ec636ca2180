# Sourced first by the tests that mount small or read-only file systems over their scratch
# folders: the script runs again in user and mount namespaces of its own, where mounting needs no
# privileges and every mount ends with the script. Where the system allows no such namespaces the
# test is skipped (exit 77).
if [ "${PRIVATE_MOUNTS:-}" != 1 ]; then
  unshare -rm true 2>/dev/null || { echo "skipped: no user and mount namespaces here"; exit 77; }
  PRIVATE_MOUNTS=1 exec unshare -rm bash "$0" "$@"
fi

mounted=()
# mount_tmpfs FOLDER [OPTIONS]: an empty file system of the user's alone over FOLDER ("size=16k",
# "ro").
mount_tmpfs() {
  mkdir -p "$1"
  mount -t tmpfs -o "mode=700${2:+,$2}" tmpfs "$1"
  mounted=("$1" "${mounted[@]}")
}
# mount_full FOLDER: a file system over FOLDER with no room left.
mount_full() {
  mount_tmpfs "$1" size=16k
  dd if=/dev/zero of="$1/filler" bs=4k 2>/dev/null || true
}
# mount_read_only FOLDER: FOLDER as it is, read-only.
mount_read_only() {
  mount --bind "$1" "$1"
  mount -o remount,bind,ro "$1"
  mounted=("$1" "${mounted[@]}")
}
unmount_all() {
  for folder in "${mounted[@]}"; do umount "$folder"; done
  mounted=()
}
