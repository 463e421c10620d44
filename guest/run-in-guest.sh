#!/usr/bin/env bash
# Inside the guest, on the host's / (guest/init): loads the IPMI modules step by step and runs
# the guest tests at each step, their output into the results folder. Writes "summary" and last
# "done" (0 when every step passed).
set -u
export PATH=/usr/sbin:/usr/bin:/sbin:/bin
export HOME=/tmp LANG=C.UTF-8
test_binary="$HALWICK_BUILD/bin/kernel_guest_test"
out="$HALWICK_RESULTS"
failed=0
: >"$out/summary"

load() {
  local file
  for file in "$@"; do busybox insmod "$file" || echo "guest: insmod $file failed"; done
}

# step NAME [COMMAND PREFIX...]: the guest tests of one step.
step() {
  local name=$1 status
  shift
  HALWICK_KERNEL_GUEST=$name QT_QPA_PLATFORM=offscreen "$@" "$test_binary" \
    >"$out/$name.log" 2>&1
  status=$?
  echo "$name: $(grep -E '^\[  (PASSED|FAILED|SKIPPED) +\] [0-9]+ tests?' "$out/$name.log" |
    sed 's/, listed below://' | tr '\n' ' ')(exit $status)" >>"$out/summary"
  [ "$status" -eq 0 ] || failed=1
}

mapfile -t modules <"$HALWICK_IPMI_MODULES"
devintf=()
others=()
for m in "${modules[@]}"; do
  case "$m" in */ipmi_devintf.ko) devintf+=("$m") ;; *) others+=("$m") ;; esac
done

load "${others[@]}"
step no-devintf
load "${devintf[@]}"
for _ in $(seq 50); do [ -e /dev/ipmi0 ] && break; sleep 0.2; done
step not-root setpriv --reuid=65534 --regid=65534 --clear-groups
step root
step figures
echo "$failed" >"$out/done"
