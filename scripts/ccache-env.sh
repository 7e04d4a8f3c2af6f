# Sourced by run.sh and test.sh: lets builds of clones in other folders reuse ccache's results
# (paths below the project are hashed relative to it).
CCACHE_BASEDIR="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export CCACHE_BASEDIR
export CCACHE_NOHASHDIR=1
