# Makes a small household with ticked card payments through an earlier
# release's own tillora-server (see README.md). usage: make_release_file.py SERVER DB VERSION
import json, os, subprocess, sys, urllib.request, glob

server, db, version = sys.argv[1], sys.argv[2], int(sys.argv[3])
lib = glob.glob('/usr/lib/*/faketime/libfaketimeMT.so.1')[0]
env = dict(os.environ, LD_PRELOAD=lib, FAKETIME='@2027-03-10 12:00:00', TZ='UTC')
p = subprocess.Popen([server, '--db', db, '--port', '0'], stdout=subprocess.PIPE, stderr=subprocess.STDOUT, env=env, text=True)
try:
    line = p.stdout.readline()
    port = int(line.strip().rsplit(':', 1)[1])
    base = f'http://127.0.0.1:{port}'

    def call(method, path, body=None):
        data = None if body is None else json.dumps(body).encode()
        req = urllib.request.Request(base + path, data=data, method=method, headers={'Content-Type': 'application/json'})
        with urllib.request.urlopen(req) as r:
            text = r.read()
            return json.loads(text) if text else None

    chk = call('POST', '/accounts', {'name': 'Chk', 'type': 'checking', 'current_balance': 9000})
    pays = {'interest_rate': 0, 'cc_payment_account_id': chk['id']}
    thistle = call('POST', '/accounts', {'name': 'Thistle Card', 'type': 'credit_card', 'current_balance': 6100, 'cc_payment_type': 'minimum', **pays})
    wren = call('POST', '/accounts', {'name': 'Wren Card', 'type': 'credit_card', 'current_balance': 2000, 'cc_payment_type': 'fixed', 'cc_fixed_amount': 300, **pays})
    line = call('POST', '/accounts', {'name': 'Fern Line', 'type': 'line_of_credit', 'current_balance': 3000, 'loc_payment_type': 'interest_only', 'interest_rate': 0.12, 'cc_payment_account_id': chk['id']})
    bills = {b['label']: b['id'] for b in call('GET', '/bills')}
    print(json.dumps(bills))

    def shown(bill, month):
        view = call('GET', f'/this_month?month={month}')
        return next(b for b in view['bills'] if b['id'] == bill)

    def tick(bill, month, page_keeps):
        # Before version 8 the page kept the figure the row showed with a
        # second call of its own, unless the month held the person's amount.
        if page_keeps:
            row = shown(bill, month)
            call('POST', '/bill_schedule/month_override', {'bill_id': bill, 'effective_month': month, 'amount': row['display_amount'], 'label': 'Paid when ticked'})
        call('POST', f'/this_month/complete?event_type=bill&event_id={bill}&month={month}')

    page_keeps = version == 7
    t, w, f = bills['Thistle Card payment'], bills['Wren Card payment'], bills['Fern Line payment']
    for bill in (t, w, f):
        tick(bill, '2027-03-01', page_keeps)
    # A month holding the person's own amount: the tick paid theirs.
    call('POST', '/bill_schedule/month_override', {'bill_id': w, 'effective_month': '2027-04-01', 'amount': 200})
    call('POST', f'/this_month/complete?event_type=bill&event_id={w}&month=2027-04-01')
    for month in ('2027-03-01', '2027-04-01'):
        v = call('GET', f'/this_month?month={month}')
        print(month, [(b['label'], b['display_amount'], b.get('amount_kept'), b['completed']) for b in v['bills']])
finally:
    p.terminate()
    p.wait()
