# Sourced by scripts/run and scripts/test: installs the Debian packages the build needs
# when any of them is missing.
TESSERA_PACKAGES="cmake ninja-build g++ pkg-config zlib1g-dev libsqlite3-dev libgtest-dev libgmock-dev libbenchmark-dev nlohmann-json3-dev"

tessera_install_deps() {
  local missing=()
  for p in $TESSERA_PACKAGES; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  echo "installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
}
