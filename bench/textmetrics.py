"""Character error rate of recognised text, white space collapsed."""


def collapse(s):
    return ' '.join(s.split())


def edits(ref, hyp):
    """Edit distance from ref to hyp and the length of ref, both collapsed."""
    a, b = collapse(ref), collapse(hyp)
    prev = list(range(len(b) + 1))
    for i in range(1, len(a) + 1):
        cur = [i] + [0] * len(b)
        for j in range(1, len(b) + 1):
            cur[j] = min(prev[j] + 1, cur[j - 1] + 1, prev[j - 1] + (a[i - 1] != b[j - 1]))
        prev = cur
    return prev[len(b)], len(a)


def cer(ref, hyp):
    """Edits over reference characters; an empty reference counts any output as wrong."""
    n, length = edits(ref, hyp)
    if length:
        return n / length
    return 0.0 if not collapse(hyp) else 1.0
