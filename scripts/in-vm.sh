#!/usr/bin/env bash
# in-vm.sh [options] CMD [ARGS...]: runs one command inside a throwaway virtual machine and passes
# its standard output, standard error and exit status back.
#
# The machine boots Debian's own kernel (linux-image-amd64) under QEMU's software emulation with a
# tiny busybox initramfs built here and now. It sees this machine's / read-only (over 9p, with a
# tmpfs on top, so it may write anywhere and nothing of it stays) and the folders given with
# --share read-write at their own paths. The command runs as root, chrooted into that root, in the
# current directory. Nothing of the machine outlives the run.
#
# Options:
#   --share DIR     share DIR read-write at the same path (repeatable)
#   --timeout SEC   give up after SEC seconds (default 600)
#   --memory MB     memory of the machine (default 256)
#   --keep-log      print the machine's console log even when the command ran
# Environment variables whose names start with ORVIK_ or GTEST_ are passed into the machine.
#
# Exit status: the command's own, or
#   125  QEMU, the kernel, its modules or busybox is missing (nothing was run)
#   124  the machine did not finish within the time-out
#   123  the machine started but did not report the command's status (its console log is printed)
set -euo pipefail

readonly missingStatus=125 timeoutStatus=124 brokenStatus=123

fail() { local status=$1; shift; echo "in-vm.sh: $*" >&2; exit "$status"; }

shares=()
timeout_seconds=600
memory_mb=256
keep_log=0

while [ $# -gt 0 ]; do
    case "$1" in
        --share) [ $# -ge 2 ] || fail 2 "--share needs a folder"; shares+=("$(cd "$2" && pwd)"); shift 2 ;;
        --timeout) [ $# -ge 2 ] || fail 2 "--timeout needs seconds"; timeout_seconds=$2; shift 2 ;;
        --memory) [ $# -ge 2 ] || fail 2 "--memory needs megabytes"; memory_mb=$2; shift 2 ;;
        --keep-log) keep_log=1; shift ;;
        --) shift; break ;;
        -*) fail 2 "unknown option $1" ;;
        *) break ;;
    esac
done

[ $# -gt 0 ] || fail 2 "usage: in-vm.sh [--share DIR]... [--timeout SEC] [--memory MB] [--keep-log] CMD [ARGS...]"

# ---- What the machine needs from this one --------------------------------------------------
qemu=$(command -v qemu-system-x86_64 || true)
[ -n "$qemu" ] || fail $missingStatus "QEMU is missing: install qemu-system-x86 (scripts/install-deps.sh does)"

kernel=${ORVIK_VM_KERNEL:-$(ls -1 /boot/vmlinuz-* 2>/dev/null | sort -V | tail -n 1 || true)}
if [ -n "${ORVIK_VM_KERNEL:-}" ]; then
    [ -r "$kernel" ] || fail $missingStatus "the kernel $kernel (ORVIK_VM_KERNEL) cannot be read"
else
    [ -n "$kernel" ] && [ -r "$kernel" ] || fail $missingStatus "no kernel in /boot: install linux-image-amd64 (scripts/install-deps.sh does)"
fi
kernel_version=${kernel##*/vmlinuz-}
modules=/lib/modules/$kernel_version
[ -f "$modules/modules.dep" ] || fail $missingStatus "the modules of kernel $kernel_version are missing in $modules"

busybox=/bin/busybox
file_says_static() { ! LC_ALL=C ldd "$1" >/dev/null 2>&1; }
[ -x "$busybox" ] && file_says_static "$busybox" || fail $missingStatus "a static busybox is missing: install busybox-static (scripts/install-deps.sh does)"
command -v cpio >/dev/null || fail $missingStatus "cpio is missing: install cpio (scripts/install-deps.sh does)"

# ---- A fresh work folder: initramfs tree, control folder ---------------------------------------
work=$(mktemp -d /tmp/orvik-vm-XXXXXX)
qemu_pid=
cleanup() {
    [ -z "$qemu_pid" ] || kill "$qemu_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

control=$work/control
mkdir -p "$control" "$work/initramfs"

# The uncompressed kernel (the ELF inside vmlinuz) boots about two seconds faster; it is cut out
# once per kernel and kept in a cache. If that fails, the compressed one boots all the same.
boot_kernel=$kernel
cache=${XDG_CACHE_HOME:-${HOME:-/tmp}/.cache}/orvik-vm
elf=$cache/vmlinux-$kernel_version
if [ ! -s "$elf" ] || [ "$elf" -ot "$kernel" ]; then
    offset=$(LC_ALL=C grep -obUaP '\xfd7zXZ\x00' "$kernel" 2>/dev/null | head -n 1 | cut -d: -f1 || true)
    if [ -n "$offset" ] && mkdir -p "$cache" 2>/dev/null; then
        tail -c +"$((offset + 1))" "$kernel" | xz -dc 2>/dev/null >"$elf.tmp.$$" || true
        if [ "$(head -c 4 "$elf.tmp.$$" 2>/dev/null | od -An -tx1 | tr -d ' ')" = 7f454c46 ]; then
            mv "$elf.tmp.$$" "$elf"
        else
            rm -f "$elf.tmp.$$"
        fi
    fi
fi
[ -s "$elf" ] && boot_kernel=$elf

# ---- The command, as a script the machine runs ---------------------------------------------
{
    echo "export PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin HOME=/root TERM=dumb LANG=C.UTF-8"
    while IFS= read -r name; do
        printf 'export %s=%q\n' "$name" "${!name}"
    done < <(compgen -e | grep -E '^(ORVIK_|GTEST_)' || true)
    printf 'cd %q || exit 1\n' "$PWD"
    printf 'exec'
    printf ' %q' "$@"
    printf '\n'
} >"$control/command.sh"

# ---- The initramfs: busybox, the modules for 9p and overlay, and /init -----------------------
root=$work/initramfs
mkdir -p "$root"/{bin,dev,proc,sys,lower,rw,newroot,control,lib/modules}
cp "$busybox" "$root/bin/busybox"
for module in virtio_ring virtio virtio_pci_modern_dev virtio_pci_legacy_dev virtio_pci \
              netfs fscache 9pnet 9pnet_virtio 9p overlay; do
    path=$(modinfo -k "$kernel_version" -F filename "$module" 2>/dev/null || true)
    case "$path" in
        /*) cp "$path" "$root/lib/modules/$module.ko" ;;   # a module
        *) ;;                                                # built in (or absent: mounting says so)
    esac
done

share_lines=
index=0
for share in "${shares[@]}"; do
    share_lines+="mount_share share$index '$share'"$'\n'
    index=$((index + 1))
done

cat >"$root/init" <<EOF
#!/bin/busybox sh
/bin/busybox --install -s /bin
export PATH=/bin
mount -t proc proc /proc
mount -t sysfs sys /sys
mount -t devtmpfs dev /dev
for module in virtio_ring virtio virtio_pci_modern_dev virtio_pci_legacy_dev virtio_pci netfs fscache 9pnet 9pnet_virtio 9p overlay; do
    [ -f /lib/modules/\$module.ko ] && insmod /lib/modules/\$module.ko 2>/dev/null
done
options=trans=virtio,version=9p2000.L,msize=512000,cache=loose
mount -t 9p -o \$options control /control || { echo "in-vm: cannot mount the control folder"; reboot -f; }
finish() { sync; umount /control 2>/dev/null; reboot -f; }
mount -t 9p -o \$options,ro hostroot /lower || { echo "cannot mount the host's root" >/control/error; finish; }
mount -t tmpfs tmpfs /rw
mkdir -p /rw/upper /rw/work
mount -t overlay overlay -o lowerdir=/lower,upperdir=/rw/upper,workdir=/rw/work /newroot || { echo "cannot mount the overlay" >/control/error; finish; }
mount -t proc proc /newroot/proc
mount -t sysfs sys /newroot/sys
mount -t devtmpfs dev /newroot/dev
mkdir -p /newroot/dev/pts /newroot/dev/shm
mount -t devpts devpts /newroot/dev/pts
mount -t tmpfs tmpfs /newroot/dev/shm
mount -t tmpfs tmpfs /newroot/run
mkdir -p /newroot/run/in-vm
mount --bind /control /newroot/run/in-vm
mount_share() {
    mkdir -p "/\$1" && mount -t 9p -o \$options "\$1" "/\$1" && mount --bind "/\$1" "/newroot\$2" || echo "cannot share \$2" >>/control/error
}
$share_lines
hostname orvik-vm
chroot /newroot /bin/sh /run/in-vm/command.sh >/control/stdout 2>/control/stderr </dev/null
echo \$? >/control/status
finish
EOF
chmod +x "$root/init"

(cd "$root" && find . | cpio -o -H newc --quiet) >"$work/initramfs.cpio"

# ---- Boot -------------------------------------------------------------------------------------
virtfs=(
    -virtfs "local,path=/,mount_tag=hostroot,security_model=none,readonly=on,multidevs=remap"
    -virtfs "local,path=$control,mount_tag=control,security_model=none,multidevs=remap"
)
index=0
for share in "${shares[@]}"; do
    virtfs+=(-virtfs "local,path=$share,mount_tag=share$index,security_model=none,multidevs=remap")
    index=$((index + 1))
done

console_log=$work/console.log
"$qemu" -accel tcg -cpu max,-smap -smp 1 -m "$memory_mb" -nographic -no-reboot -nodefaults \
    -serial "file:$console_log" -monitor none \
    -kernel "$boot_kernel" -initrd "$work/initramfs.cpio" \
    -append "console=ttyS0 quiet panic=-1 rdinit=/init" \
    "${virtfs[@]}" </dev/null >"$work/qemu.log" 2>&1 &
qemu_pid=$!

deadline=$((SECONDS + timeout_seconds))
while kill -0 "$qemu_pid" 2>/dev/null; do
    if [ $SECONDS -ge $deadline ]; then
        kill "$qemu_pid" 2>/dev/null || true
        wait "$qemu_pid" 2>/dev/null || true
        qemu_pid=
        cat "$control/stdout" 2>/dev/null || true
        cat "$control/stderr" >&2 2>/dev/null || true
        fail $timeoutStatus "the virtual machine did not finish within $timeout_seconds s; the command was stopped"
    fi
    sleep 0.2
done
wait "$qemu_pid" 2>/dev/null || true
qemu_pid=

cat "$control/stdout" 2>/dev/null || true
cat "$control/stderr" >&2 2>/dev/null || true

if [ ! -s "$control/status" ]; then
    {
        echo "in-vm.sh: the virtual machine ended without the command's exit status"
        cat "$control/error" 2>/dev/null || true
        echo "---- QEMU"; cat "$work/qemu.log"
        echo "---- console"; tail -n 40 "$console_log" 2>/dev/null || true
    } >&2
    exit $brokenStatus
fi

if [ -s "$control/error" ] || [ $keep_log -eq 1 ]; then
    { cat "$control/error" 2>/dev/null || true; [ $keep_log -eq 0 ] || cat "$console_log"; } >&2
fi

exit "$(cat "$control/status")"
