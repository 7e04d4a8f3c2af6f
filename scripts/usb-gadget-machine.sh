#!/bin/sh
# usb-gadget-machine.sh CONTROLLERS CMD [ARGS...]: readies a throwaway virtual machine
# (scripts/in-vm.sh) for amplifiers on USB, then runs CMD there.
#
# Loads the sequencer with its raw MIDI clients (snd-seq, snd-seq-midi), "Midi Through"
# (snd-seq-dummy), CONTROLLERS pairs of joined USB host and device controllers (dummy_hcd num=N:
# dummy_udc.0 ... beside the host controllers dummy_hcd.0 ...), the gadget interface with its
# USB-MIDI function (libcomposite, usb_f_midi) and the host's USB-MIDI driver (snd-usb-audio),
# and mounts configfs. Runs inside the machine, under its plain sh.
#
# Exit status: CMD's, or 125 when the machine cannot make USB amplifiers (the reason is printed).
set -u

[ $# -ge 2 ] || { echo "usage: usb-gadget-machine.sh CONTROLLERS CMD [ARGS...]" >&2; exit 2; }
controllers=$1
shift

cannot() { echo "usb-gadget-machine.sh: this machine cannot make USB amplifiers: $*" >&2; exit 125; }

for module in snd-seq snd-seq-midi snd-seq-dummy libcomposite usb_f_midi snd-usb-audio; do
    modprobe "$module" || cannot "the kernel module $module does not load"
done
modprobe dummy_hcd num="$controllers" || cannot "the kernel module dummy_hcd does not load"

if [ ! -d /sys/kernel/config/usb_gadget ]; then
    mount -t configfs none /sys/kernel/config || cannot "configfs cannot be mounted at /sys/kernel/config"
fi
[ -d /sys/kernel/config/usb_gadget ] || cannot "configfs has no usb_gadget folder (is libcomposite loaded?)"

index=0
while [ "$index" -lt "$controllers" ]; do
    [ -e "/sys/class/udc/dummy_udc.$index" ] || cannot "the device controller dummy_udc.$index is missing"
    index=$((index + 1))
done

exec "$@"
