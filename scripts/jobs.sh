# Sourced by the scripts that start long commands (test.sh, e2e.sh, e2e-suite.sh, main-job.sh), so
# that SIGINT or SIGTERM, with or without a terminal, ends everything they started within seconds,
# and the script exits 130 or 143.
#
# Bash runs a trap only once its foreground command has ended, and a build or a page takes minutes.
# So a long command runs as a job: `run_job COMMAND...` starts it in the background and waits for it
# at once (its status is the command's), `start_job COMMAND...` leaves it running and puts its id in
# $last_job for a `wait` later. A signal ends the script's wait at once, and the trap ends every job.
# Each job runs in a process group of its own (job control is on while it starts): the trap's
# SIGTERM reaches all that the job started, also what puts itself in a group of its own as the
# job's first process does (`timeout` starts the page's browser so; from anywhere else it would be
# missed), and what the job's own scripts start as jobs, which they end in turn. What is left of a
# job a few seconds later gets SIGKILL. A job reads no terminal (its input is /dev/null): outside
# the terminal's group it would be stopped. Short commands, and one that may ask on the terminal
# (setup.sh, for sudo's password), run in the foreground, in the script's group: the terminal's
# Ctrl-C reaches them with the script, a SIGTERM to the script waits for them to end.
#
# The script's EXIT trap calls end_jobs too, so that a script that fails ends its jobs; one that
# removes files at exit does so after end_jobs.

running_jobs=()
last_job=

# The seconds a job is given to end after SIGTERM; a job's own jobs are given less, so that they
# are ended before it is.
job_grace=${JOBS_GRACE_SECONDS:-6}
export JOBS_GRACE_SECONDS=$((job_grace > 2 ? job_grace - 1 : 1))

start_job() {
  set -m
  "$@" </dev/null &
  last_job=$!
  set +m
  running_jobs+=("$last_job")
}

# forget_job ID: the job has ended and been waited for.
forget_job() {
  local kept=() id
  for id in "${running_jobs[@]}"; do
    [ "$id" = "$1" ] || kept+=("$id")
  done
  running_jobs=("${kept[@]}")
}

run_job() {
  local status=0
  start_job "$@"
  wait "$last_job" || status=$?
  forget_job "$last_job"
  return $status
}

# live_groups: the process groups that hold a process still running. A zombie does not count: an
# ended process whose parent went before it waits for init to reap it, which may take a while.
live_groups() {
  local stat line fields
  for stat in /proc/[0-9]*/stat; do
    { read -r line <"$stat"; } 2>/dev/null || continue
    read -ra fields <<<"${line##*) }"  # after "pid (command) ": state, parent, group...
    [ "${fields[0]}" = Z ] || echo "${fields[2]}"
  done
}

# end_jobs: SIGTERM to the process group of every job not yet waited for, SIGKILL to what is left
# of them after the grace; returns once none is left.
end_jobs() {
  local id left live tenths=0
  [ ${#running_jobs[@]} -gt 0 ] || return 0
  for id in "${running_jobs[@]}"; do
    disown "$id" 2>/dev/null || true  # no "Terminated" notice for it at exit
    kill -TERM -- "-$id" 2>/dev/null || true
  done
  while :; do
    live=" $(live_groups | tr '\n' ' ') "
    left=()
    for id in "${running_jobs[@]}"; do
      if [[ $live == *" $id "* ]]; then left+=("$id"); fi
    done
    [ ${#left[@]} -gt 0 ] || break
    if [ $tenths -ge $((job_grace * 10)) ]; then
      for id in "${left[@]}"; do kill -KILL -- "-$id" 2>/dev/null || true; done
      break
    fi
    sleep 0.1
    tenths=$((tenths + 1))
  done
  running_jobs=()
}

interrupted() {
  trap '' INT TERM
  echo "${0##*/}: interrupted, ending what it started" >&2
  end_jobs
  exit $((128 + $1))
}
trap 'interrupted 2' INT
trap 'interrupted 15' TERM
trap end_jobs EXIT
