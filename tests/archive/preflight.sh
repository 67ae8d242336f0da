#!/usr/bin/env bash
# Apache PDFBox's Preflight (Debian's libpdfbox2-java), an outside validator
# of PDF/A-1b, over every PDF file of a folder in one Java process.
#   preflight.sh FOLDER
# Ends with 0 when Preflight finds every file valid, 1 (its report printed)
# when it does not, 77 when it is not installed.
set -uo pipefail
folder=$1
jars=(preflight pdfbox2 fontbox2 xmpbox commons-logging javax.activation jaxb-api)
classpath=""
for jar in "${jars[@]}"; do
  if [ ! -f "/usr/share/java/$jar.jar" ]; then
    echo "SKIPPED: /usr/share/java/$jar.jar is missing (scripts/setup.sh installs libpdfbox2-java," \
      "libactivation-java and libjaxb-api-java)"
    exit 77
  fi
  classpath+="${classpath:+:}/usr/share/java/$jar.jar"
done
command -v java >/dev/null || { echo "SKIPPED: no Java runtime (default-jre-headless)"; exit 77; }
# Preflight's batch takes every file of a folder: one of the PDF files alone.
# PDFBox keeps a cache of the system's fonts there too, not in the home.
only=$(mktemp -d)
trap 'rm -rf "$only"' EXIT
for f in "$folder"/*.pdf; do ln -s "$(cd "$(dirname "$f")" && pwd)/$(basename "$f")" "$only/"; done
report=$(java -Djava.awt.headless=true -Dpdfbox.fontcache="$only" -cp "$classpath" \
  org.apache.pdfbox.preflight.Validator_A1b batch "$only" 2>&1)
files=$(find "$folder" -maxdepth 1 -name '*.pdf' | wc -l)
valid=$(grep -c "is a valid PDF/A-1b file" <<<"$report")
if [ "$files" -gt 0 ] && [ "$valid" -eq "$files" ]; then
  echo "Preflight: all $files files of $folder are valid PDF/A-1b"
  exit 0
fi
echo "Preflight: $valid of $files files of $folder are valid PDF/A-1b"
grep -v "is a valid PDF/A-1b file\|^$\|PDFBox\|WARNING\|^[A-Z][a-z][a-z] [0-9]" <<<"$report"
exit 1
