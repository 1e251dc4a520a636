#!/usr/bin/env bash
# Validates the GitHub Actions workflows against the workflow schema; none of them can run here. The
# validator comes from npm at a fixed version (npm keeps it in its cache after the first run).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
count=0
for workflow in "$root"/.github/workflows/*.yml; do
    npx --yes @action-validator/cli@0.6.0 "$workflow"
    count=$((count + 1))
done
echo "check-workflows: $count workflow(s) match the schema"
