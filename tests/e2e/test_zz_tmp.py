from conftest import PORT
from page_server import PageServer
def test_v(launch):
    s = PageServer("/tmp/vexp", PORT)
    p = launch()
    p.window()
    import time; time.sleep(20)
    print(s.reports())
    p.close()
