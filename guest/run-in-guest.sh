#!/usr/bin/env bash
# Inside the guest, on the host's / (guest/init): loads the IPMI modules step by step and runs
# the guest tests at each step, their output into the results folder. Writes "summary" and last
# "done" (0 when every step passed).
set -u
export PATH=/usr/sbin:/usr/bin:/sbin:/bin
export HOME=/tmp LANG=C.UTF-8
test_binaries=("$HALWICK_BUILD/bin/kernel_guest_test" "$HALWICK_BUILD/bin/kernel_guest_engine_test")
out="$HALWICK_RESULTS"
failed=0
: >"$out/summary"

load() {
  local file
  for file in "$@"; do busybox insmod "$file" || echo "guest: insmod $file failed"; done
}

# step NAME [COMMAND PREFIX...]: the guest tests of one step, each binary's output in
# NAME.log after the other's.
step() {
  local name=$1 binary status
  shift
  : >"$out/$name.log"
  for binary in "${test_binaries[@]}"; do
    HALWICK_KERNEL_GUEST=$name QT_QPA_PLATFORM=offscreen "$@" "$binary" >"$out/$name.part" 2>&1
    status=$?
    cat "$out/$name.part" >>"$out/$name.log"
    echo "$name, $(basename "$binary"): $(grep -E '^\[  (PASSED|FAILED|SKIPPED) +\] [0-9]+ tests?' \
      "$out/$name.part" | sed 's/, listed below://' | tr '\n' ' ')(exit $status)" >>"$out/summary"
    [ "$status" -eq 0 ] || failed=1
  done
  rm -f "$out/$name.part"
}

mapfile -t modules <"$HALWICK_IPMI_MODULES"
devintf=()
others=()
for m in "${modules[@]}"; do
  case "$m" in */ipmi_devintf.ko) devintf+=("$m") ;; *) others+=("$m") ;; esac
done

# The steps in order: HALWICK_GUEST_STEPS (scripts/prepare-guest), or all of scripts/test-kernel's.
# ipmi_devintf is loaded before the first step that is not no-devintf.
load "${others[@]}"
devintf_loaded=
for name in ${HALWICK_GUEST_STEPS:-no-devintf not-root root figures}; do
  if [ "$name" != no-devintf ] && [ -z "$devintf_loaded" ]; then
    load "${devintf[@]}"
    devintf_loaded=1
    for _ in $(seq 50); do [ -e /dev/ipmi0 ] && break; sleep 0.2; done
  fi
  case "$name" in
    not-root) step "$name" setpriv --reuid=65534 --regid=65534 --clear-groups ;;
    *) step "$name" ;;
  esac
done
echo "$failed" >"$out/done"
