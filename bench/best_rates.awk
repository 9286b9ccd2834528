# The best transfer rates of a set of caller logs, the way a sysop would
# compute them with awk: the benchmark's yardstick for xfrate. It follows the
# rating rules for well-formed logs (it doesn't mimic xfrate's number reader
# on odd text such as type marks or huge exponents). It starts from an empty
# history dated `fromdate`, or from the best rates and from-date of a history
# file in the layout it prints itself: 26 rows (A to Z) of nine free-format
# numbers, then the from-date, lines ending CR LF.
#
#   mawk -v fromdate=01-01-91 -f best_rates.awk CALLER1 CALLER2 ... > BEST.DAT
#   mawk -v history=BEST.DAT -f best_rates.awk CALLER1 CALLER2 ... > NEXT.DAT
#
# The columns are the standard nine unless `speeds` gives a board's own, as
# the labels and caps of its XFRATE.SPD, blank-separated; unless they are
# the standard labels, the history then has their SPEEDS line after its
# from-date:
#
#   mawk -v speeds="57600 6000 28800E 3400" -v fromdate=02-10-25 -f best_rates.awk CALLER1 > BEST.DAT

BEGIN {
    RS = "\r\n"                       # records are 62 characters, then CR LF
    if (speeds == "") {
        split("300 1200 1200E 2400 2400E 4800E 9600E 19200E 38400E", label, " ")
        split("70 125 135 250 300 960 1100 1950 2100", cap, " ")
    } else {
        n = split(speeds, pair, " ")
        for (c = 1; c <= n / 2; c++) { label[c] = pair[2 * c - 1]; cap[c] = pair[2 * c] + 0 }
        speedsline = "SPEEDS"
        for (c = 1; c <= 9; c++) speedsline = speedsline "," label[c]
        if (speedsline == "SPEEDS,300,1200,1200E,2400,2400E,4800E,9600E,19200E,38400E") speedsline = ""
    }
    for (c = 1; c <= 9; c++) if (label[c] != "") column[label[c]] = c
    for (r = 1; r <= 26; r++) row[sprintf("%c", r + 64)] = r
    speed = ""                        # carries over from one log to the next
    if (history != "") read_history()
}

function read_history(    r, c, line, value) {
    for (r = 1; r <= 26; r++) {
        if ((getline line < history) <= 0 || split(line, value, " ") != 9) {
            printf "best_rates.awk: %s: no row %d of nine numbers\n", history, r > "/dev/stderr"
            failed = 1
            exit 2
        }
        for (c = 1; c <= 9; c++) best[r, c] = value[c] + 0
    }
    if ((getline fromdate < history) <= 0) fromdate = ""
    close(history)
}

# Byte-order marks may start any line: logs joined with cat have one where
# each began, and one such saved again by an editor one more.
/^\357\273\277/ { sub(/^(\357\273\277)+/, "") }

index($0, "******") { next }

# A dated line: MM-DD-YY in the first columns.
substr($0, 3, 1) == "-" && substr($0, 6, 1) == "-" {
    if (index($0, "Off")) next
    todate = substr($0, 1, 8)
    tail = substr($0, 22)
    p = index(tail, "("); if (p) p += 21
    q = index(tail, ")"); if (q) q += 21
    if (p == 0 && q == 0) next
    if (q < p) { speed = ""; next }   # ")" before "(": no speed until the next logon
    piece = substr($0, p + 1, q - p)  # "2400E)": the number, its E, the ")"
    gsub(/[ \t]/, "", piece)
    speed = sprintf("%d", piece + 0) (substr($0, q - 1, 1) == "E" ? "E" : "")
    next
}

index($0, "Completed") && (t = index($0, "T/E=")) {
    if (substr($0, t + 4, 1) + 0 > 1) next    # only the first digit counts
    c = index($0, "CPS=")
    rate = substr($0, c + 4, 5)
    gsub(/[ \t]/, "", rate)                    # blanks inside don't end the number
    rate = int(rate + 0)
    u = index($0, "Completed using ")
    letter = substr($0, u + 16, 1)
    if (letter == "") next                     # no letter: the line is skipped
    if (!(speed in column)) next               # a speed without a column counts nowhere
    c = column[speed]
    total[c] += rate; count[c]++
    if (rate > cap[c]) rate = 0
    if ((letter in row) && best[row[letter], c] < rate) best[row[letter], c] = rate
}

END {
    if (failed) exit 2
    for (r = 1; r <= 26; r++) {
        line = ""
        for (c = 1; c <= 9; c++) {
            v = best[r, c] + 0
            line = line (v < 0 ? "-" (-v) : " " v) " "
        }
        printf "%s\r\n", line
    }
    printf "%s\r\n", fromdate
    if (speedsline != "") printf "%s\r\n", speedsline
}
