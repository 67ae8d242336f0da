# Writes regions.emf, a fuzz seed with the records of region painting,
# PolyDraw, AngleArc, single pixels, clip offsets and mixes:
#   python3 make_regions.py   (in this folder)
import struct
recs=[]
def rec(t,*words,raw=b''):
    body=b''.join(struct.pack('<I',w & 0xFFFFFFFF) for w in words)+raw
    while len(body)%4: body+=b'\0'
    recs.append(struct.pack('<II',t,8+len(body))+body)
f=lambda v: struct.unpack('<I',struct.pack('<f',v))[0]
region=lambda l,t,r,b:[32,1,1,16,l,t,r,b,l,t,r,b]
rec(39,1,0,0x0000FF,0)        # red brush
rec(37,1)
rec(20,4)                      # SETROP2 not-copy-pen
rec(71,0,0,0,0,48,1,*region(100,100,200,200))
rec(20,13)
rec(74,0,0,0,0,48,*region(300,100,400,200))
rec(72,0,0,0,0,48,0x80000004,10,10,*region(100,300,300,500))
rec(15,50,50,0x00FF00)
rec(30,0,0,500,500)
rec(26,20,20)
rec(27,0,0)
rec(41,400,400,100,f(30),f(-270))
rec(56,0,0,0,0,6,100,100,200,100,200,150,150,200,100,200,100,150,raw=bytes([6,2,4,4,4,3]))
rec(92,0,0,0,0,3,*[x|(y<<16) for x,y in ((10,10),(60,10),(60,60))],raw=bytes([6,2,3]))
body=b''.join(recs)
n=len(recs)+2
eof=struct.pack('<IIIII',14,20,0,16,20)
size=88+len(body)+len(eof)
hdr=struct.pack('<II4i4iIIIIHHIII2i2i',1,88,0,0,1000,800,0,0,10000,8000,0x464D4520,0x10000,size,n,0,0,0,0,0,1000,1000,100,100)
open('regions.emf','wb').write(hdr+body+eof)
