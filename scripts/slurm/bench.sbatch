#!/usr/bin/env bash
# Runs a planex benchmark campaign on a Slurm cluster: a job array with one shard of the
# campaign per task (planex bench --shard I/N), then a merge job that starts when the whole
# array has ended (--dependency=afterany) and joins the shards' results into one
# results.db, the OMPL logs and report.html.
#
#   scripts/slurm/bench.sbatch CAMPAIGN.toml OUT SHARDS     on the login node: submits both
#
# OUT must be on a file system every node sees (as must the campaign, its problem files and
# planex); shard I writes OUT/shard-I, the jobs' output goes to OUT/slurm/. Each task asks
# for PLANEX_JOBS CPUs and runs that many runs at a time; its time and memory requests are
# worked out from the campaign's limits (the largest shard's runs over PLANEX_JOBS, times the
# time limit, plus 10 minutes; PLANEX_JOBS times the memory limit, plus 1 GiB).
# Environment (all optional):
#   PLANEX                 the planex host (default: build/bin/planex of this repository)
#   PLANEX_JOBS            runs at a time in a shard, = CPUs per task (default 1)
#   PLANEX_MODULES         modules to load in each job, e.g. "gcc/12 sqlite" (needs `module`)
#   PLANEX_SBATCH_OPTIONS  more sbatch options for both jobs, e.g. "--partition=long --account=x"
# A task that is requeued or submitted again resumes its shard (--resume).
#SBATCH --job-name=planex-bench
set -euo pipefail

load_modules() {
  if [[ -n ${PLANEX_MODULES:-} ]]; then
    if ! command -v module >/dev/null; then
      # shellcheck disable=SC1091
      source /etc/profile.d/modules.sh 2>/dev/null || source /etc/profile.d/lmod.sh 2>/dev/null || true
    fi
    # shellcheck disable=SC2086
    module load $PLANEX_MODULES
  fi
}

case ${1:-} in
shard)
  # Inside an array task: this task's share of the runs.
  campaign=$2 out=$3 shards=$4
  load_modules
  index=${SLURM_ARRAY_TASK_ID:?shard mode runs as a Slurm array task}
  echo "planex bench: shard $index/$shards on $(hostname), ${SLURM_CPUS_PER_TASK:-1} CPUs"
  exec "$PLANEX" bench "$campaign" --out "$out/shard-$index" --shard "$index/$shards" \
    --jobs "${SLURM_CPUS_PER_TASK:-1}" --resume
  ;;
merge)
  campaign=$2 out=$3 shards=$4
  load_modules
  directories=()
  for ((index = 1; index <= shards; index++)); do
    directories+=("$out/shard-$index")
  done
  exec "$PLANEX" bench merge "${directories[@]}" --out "$out"
  ;;
esac

# On the login node: check the campaign, work out the requests and submit.
if (($# != 3)); then
  sed -n '2,19p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//' >&2
  exit 2
fi
campaign=$(realpath "$1")
out=$(realpath -m "$2")
shards=$3
if ! [[ $shards =~ ^[1-9][0-9]*$ ]]; then
  echo "bench.sbatch: SHARDS must be a positive number" >&2
  exit 2
fi
script=$(realpath "${BASH_SOURCE[0]}")
root=$(cd "$(dirname "$script")/../.." && pwd)
PLANEX=$(realpath "${PLANEX:-$root/build/bin/planex}")
export PLANEX
jobs=${PLANEX_JOBS:-1}
load_modules

# The largest shard is the first; its summary line gives the limits.
summary=$("$PLANEX" bench "$campaign" --dry-run --shard "1/$shards" 2>&1 >/dev/null | tail -n 1)
if ! [[ $summary =~ ^([0-9]+)\ runs\ of\ ([0-9]+),\ at\ most\ ([0-9.e+]+)\ s\ and\ ([0-9.e+]+)\ MiB ]]; then
  echo "bench.sbatch: $summary" >&2
  exit 1
fi
runs=${BASH_REMATCH[1]} total=${BASH_REMATCH[2]}
minutes=$(python3 -c "import math; print(math.ceil(math.ceil($runs / $jobs) * ${BASH_REMATCH[3]} / 60 + 10))")
memory=$(python3 -c "import math; print(math.ceil($jobs * ${BASH_REMATCH[4]} + 1024))")
mkdir -p "$out/slurm"
# shellcheck disable=SC2086
array=$(sbatch --parsable --array="1-$shards" --cpus-per-task="$jobs" --time="$minutes" \
  --mem="${memory}M" --output="$out/slurm/shard-%a.out" --export=ALL ${PLANEX_SBATCH_OPTIONS:-} \
  "$script" shard "$campaign" "$out" "$shards")
array=${array%%;*}
# shellcheck disable=SC2086
merge=$(sbatch --parsable --dependency="afterany:$array" --time=30 --mem=2048M \
  --output="$out/slurm/merge.out" --export=ALL ${PLANEX_SBATCH_OPTIONS:-} \
  "$script" merge "$campaign" "$out" "$shards")
merge=${merge%%;*}
echo "submitted $total runs in $shards shards: array job $array (at most $runs runs," \
  "$minutes min, ${memory} MiB per task), merge job $merge"
echo "results: $out/results.db, $out/report.html once job $merge has ended"
