#!/usr/bin/env python3
"""Every PDF of a folder merged as the new and as the existing file, appended
and inserted, against qpdf's page merge of the same two files.

    merge_corpus.py VELMOPDF FOLDER WORK_DIR [--jobs N] [--only SUBSTRING]

The partner of each file is the printer's test page (what a print job
writes). A merge that succeeds must pass `qpdf --check` and show the pages of
`qpdf --empty --pages EXISTING NEW --` (NEW first for an insert): the same
count and, page by page, the same text (`pdftotext`). A refused merge must
leave the existing file byte for byte as it was; a refusal counts as expected
only where qpdf cannot merge the file either or the file needs a password.

Prints the counts and every difference; writes every case to
WORK_DIR/cases.tsv. Exits 77 (skipped) when the folder is missing, 1 when a
merge differs from qpdf's, changed a file it refused, refused a file that
qpdf merges, or broke a valid signature, but for the files KNOWN lists.
"""
import argparse
import concurrent.futures
import filecmp
import os
import shutil
import subprocess
import sys

TIMEOUT = 120

# Files whose outcome differs from qpdf's for a known reason: listed with it
# (and counted as expected), so that only a new difference fails the run.
KNOWN = {
    "qpdf__bad-direct-root.pdf": "its trailer's /Root is a dictionary, not a reference: the merge needs the catalog as an object",
    "qpdf__fuzz-16214.pdf": "fuzzed bytes with no header and no catalog that a scan can find",
    "qpdf__eof-reading-token.pdf": "an object in an object stream breaks off in the middle of a string",
    "qpdf__xref-compressed-in-compressed.pdf": "two object streams that hold each other",
    "qpdf__invalid-id-xref.pdf": "protected, with no /ID array: the merged file keeps the file's keys, which need that identifier",
}


def run(args, stderr=subprocess.STDOUT):
    try:
        r = subprocess.run(args, stdout=subprocess.PIPE, stderr=stderr, timeout=TIMEOUT)
        return r.returncode, r.stdout.decode("utf-8", "replace")
    except subprocess.TimeoutExpired:
        return -9, "timed out after %d s" % TIMEOUT


def pages_text(pdf):
    """The text of each page, or None when poppler cannot read the file."""
    try:
        r = subprocess.run(["pdftotext", "-q", "-layout", pdf, "-"], stdout=subprocess.PIPE,
                           stderr=subprocess.DEVNULL, timeout=30)
    except subprocess.TimeoutExpired:
        return None
    if r.returncode != 0:
        return None
    pages = r.stdout.decode("utf-8", "replace").split("\f")
    if pages and pages[-1] == "":
        pages.pop()
    return pages


def valid_signatures(pdf):
    """How many signatures poppler finds valid (the certificates aside)."""
    if shutil.which("pdfsig") is None:
        return 0
    code, out = run(["pdfsig", pdf], stderr=subprocess.DEVNULL)
    return out.count("Signature is Valid")


def page_count(pdf):
    code, out = run(["qpdf", "--show-npages", pdf], stderr=subprocess.DEVNULL)
    return int(out.split()[0]) if code in (0, 3) and out.split() and out.split()[0].isdigit() else None


def one_case(velmopdf, work, name, path, partner, role, insert):
    """One merge: (outcome, detail). role: 'new' or 'existing'."""
    case = "%s.%s.%s" % (name, role, "insert" if insert else "append")
    d = os.path.join(work, case)
    os.makedirs(d, exist_ok=True)
    new, existing = (path, partner) if role == "new" else (partner, path)
    target = os.path.join(d, "target.pdf")
    shutil.copyfile(existing, target)
    reference = os.path.join(d, "qpdf.pdf")
    first, second = (new, existing) if insert else (existing, new)
    qcode, qout = run(["qpdf", "--empty", "--pages", first, second, "--", reference])
    qpdf_ok = qcode in (0, 3) and os.path.exists(reference)
    args = [velmopdf, "merge"] + (["--insert"] if insert else []) + ["--", new, target]
    code, out = run(args)
    message = out.strip().replace("\n", " | ")
    try:
        if code != 0:
            if not filecmp.cmp(existing, target, shallow=False):
                return "DAMAGED", message
            if code < 0 or code > 1:
                return "CRASHED", "exit %d: %s" % (code, message)
            if qpdf_ok:
                pw, _ = run(["qpdf", "--requires-password", path])
                if pw == 0:
                    return "refused (needs a password)", message
                return "REFUSED WHERE QPDF MERGES", message
            return "refused (qpdf cannot either)", message
        check, check_out = run(["qpdf", "--check", target])
        if check not in (0, 3):
            # Stream data that was damaged in the source stays damaged in
            # qpdf's merge too: only a check that fails on ours alone counts.
            ref_check = run(["qpdf", "--check", reference])[0] if qpdf_ok else 0
            if ref_check in (0, 3):
                lines = [l for l in check_out.splitlines() if "ERROR" in l or "WARNING" in l]
                return "MERGED BUT QPDF CHECK FAILS", (lines[0] if lines else check_out.strip()[-200:])
            check = 3
        if not qpdf_ok:
            return "merged (qpdf cannot)", ""
        ours, theirs = page_count(target), page_count(reference)
        if ours != theirs:
            return "DIFFERS", "pages: ours %s, qpdf %s" % (ours, theirs)
        t_ours, t_theirs = pages_text(target), pages_text(reference)
        if t_ours is None or t_theirs is None:
            if t_ours is None and t_theirs is not None:
                if pages_text(path) is None:
                    return "merged (poppler cannot read the source either)", ""
                return "DIFFERS", "poppler reads qpdf's result but not ours"
            return "merged" + ("" if check == 0 else " (qpdf --check warns)"), ""
        differs = ""
        for i, (a, b) in enumerate(zip(t_ours, t_theirs)):
            if a != b:
                differs = "text of page %d" % (i + 1)
                break
        if not differs and len(t_ours) != len(t_theirs):
            differs = "pdftotext pages: ours %d, qpdf %d" % (len(t_ours), len(t_theirs))
        if differs:
            # Where qpdf's merge loses what the sources show, ours may still agree with them.
            t_first, t_second = pages_text(first), pages_text(second)
            if t_first is not None and t_second is not None and t_ours == t_first + t_second:
                return "merged (differs from qpdf's merge, agrees with the sources)", differs
            return "DIFFERS", differs
        if role == "existing" and valid_signatures(path) > valid_signatures(target):
            return "SIGNATURE BROKEN", "pdfsig finds fewer valid signatures than in the existing file"
        return "merged" + ("" if check == 0 else " (qpdf --check warns)"), ""
    finally:
        shutil.rmtree(d, ignore_errors=True)


def main():
    p = argparse.ArgumentParser()
    p.add_argument("velmopdf")
    p.add_argument("folder")
    p.add_argument("work")
    p.add_argument("--jobs", type=int, default=3)
    p.add_argument("--only", default="")
    a = p.parse_args()
    if not os.path.isdir(a.folder):
        print("skipped: the corpus folder %s is missing" % a.folder)
        return 77
    for tool in ("qpdf", "pdftotext"):
        if shutil.which(tool) is None:
            print("skipped: %s is not installed" % tool)
            return 77
    shutil.rmtree(a.work, ignore_errors=True)
    os.makedirs(a.work)
    partner = os.path.join(a.work, "testpage.pdf")
    code, out = run([a.velmopdf, "testpage", "-o", partner])
    if code != 0:
        print("cannot make the test page: " + out)
        return 1
    files = sorted(f for f in os.listdir(a.folder) if f.lower().endswith(".pdf") and a.only in f)
    jobs = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=a.jobs) as pool:
        for f in files:
            for role in ("new", "existing"):
                for insert in (False, True):
                    jobs.append(((f, role, insert), pool.submit(one_case, a.velmopdf, a.work, f,
                                                                os.path.join(a.folder, f), partner, role, insert)))
        results = [(key, fut.result()) for key, fut in jobs]
    counts = {}
    bad = 0
    with open(os.path.join(a.work, "cases.tsv"), "w") as tsv:
        for (f, role, insert), (outcome, detail) in results:
            if outcome.isupper() and f in KNOWN:
                outcome = "known: " + outcome.lower()
                detail = KNOWN[f] + " (" + detail + ")"
            counts[outcome] = counts.get(outcome, 0) + 1
            tsv.write("%s\t%s\t%s\t%s\t%s\n" % (f, role, "insert" if insert else "append", outcome, detail))
            if outcome.isupper() or outcome.startswith("known"):
                bad += outcome.isupper()
                print("%s as the %s file, %s: %s: %s" % (f, role, "insert" if insert else "append", outcome, detail))
    print("%d files, %d merges:" % (len(files), len(results)))
    for outcome in sorted(counts):
        print("  %6d  %s" % (counts[outcome], outcome))
    print("cases: " + os.path.join(a.work, "cases.tsv"))
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
