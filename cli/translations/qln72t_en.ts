<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>CCli</name>
    <message>
        <source>地址 %1</source>
        <translation>address %1</translation>
    </message>
    <message>
        <source>地址已写入</source>
        <translation>address written</translation>
    </message>
    <message>
        <source>地址 %1 的卡数据 %2</source>
        <translation>card at address %1: %2</translation>
    </message>
    <message>
        <source>%1 的应答，数据 %2</source>
        <translation>reply to %1, data %2</translation>
    </message>
    <message>
        <source>参数修改后传感器需要重新上电才能生效</source>
        <translation>the sensor takes new settings only after it is powered off and on again</translation>
    </message>
    <message>
        <source>地址 %1 改为 %2</source>
        <translation>address %1 changed to %2</translation>
    </message>
    <message>
        <source>卡数据 %1 已写入</source>
        <translation>card data %1 written</translation>
    </message>
    <message>
        <source>传感器波特率设为 %1</source>
        <translation>sensor baud rate set to %1</translation>
    </message>
    <message>
        <source>输出内容设为 %1</source>
        <translation>output content set to %1</translation>
    </message>
    <message>
        <source>输出方式设为 %1</source>
        <translation>output mode set to %1</translation>
    </message>
    <message>
        <source>传感器在 %1 波特，地址 %2</source>
        <translation>sensor at %1 baud, address %2</translation>
    </message>
    <message>
        <source>已发送 %1（不等应答）</source>
        <translation>sent %1 (no reply awaited)</translation>
    </message>
    <message>
        <source>%1“%2”无效：应为 %3～%4 的整数。</source>
        <translation>%1 &quot;%2&quot; is not valid: give a whole number from %3 to %4.</translation>
    </message>
    <message>
        <source>波特率“%1”无效：传感器只支持 %2。</source>
        <translation>baud rate &quot;%1&quot; is not valid: the sensor knows only %2.</translation>
    </message>
    <message>
        <source>卡数据“%1”无效：应为四个十六进制字节，如 12345678 或 &quot;12 34 56 78&quot;。</source>
        <translation>card data &quot;%1&quot; is not valid: give four hex bytes, such as 12345678 or &quot;12 34 56 78&quot;.</translation>
    </message>
    <message>
        <source>--port 需要一个串口名、设备路径或 all。</source>
        <translation>--port needs a COM name, a device path or all.</translation>
    </message>
    <message>
        <source>%1 需要参数：%2。</source>
        <translation>%1 needs an argument: %2.</translation>
    </message>
    <message>
        <source>%1 的参数太多：“%2”。</source>
        <translation>too many arguments for %1: &quot;%2&quot;.</translation>
    </message>
    <message>
        <source>新地址</source>
        <translation>new address</translation>
    </message>
    <message>
        <source>%1 的参数“%2”无效：应为 %3。</source>
        <translation>argument &quot;%2&quot; of %1 is not valid: give %3.</translation>
    </message>
    <message>
        <source>选项 %1 需要一个值。</source>
        <translation>option %1 needs a value.</translation>
    </message>
    <message>
        <source>选项 %1 不带值。</source>
        <translation>option %1 takes no value.</translation>
    </message>
    <message>
        <source>未知选项“%1”。</source>
        <translation>unknown option &quot;%1&quot;.</translation>
    </message>
    <message>
        <source>没有给出命令。</source>
        <translation>no command given.</translation>
    </message>
    <message>
        <source>未知命令“%1”。</source>
        <translation>unknown command &quot;%1&quot;.</translation>
    </message>
    <message>
        <source>ports 列出本机所有现有的串口，不用 --port。</source>
        <translation>ports lists every present port of this machine and takes no --port.</translation>
    </message>
    <message>
        <source>--port all 已包括所有串口，不能再与其他 --port 同用。</source>
        <translation>--port all takes every port already and goes with no other --port.</translation>
    </message>
    <message>
        <source>串口 %1 给了两次。</source>
        <translation>port %1 is given twice.</translation>
    </message>
    <message>
        <source>通过串口设置 QLN-72T 系列站点传感器（68协议）：一条命令做一项设置，
每个串口一行结果，退出码可供脚本判断。
</source>
        <translation>Sets up QLN-72T card-reading station sensors over a serial line (the 68
protocol): one setting per command, one result line per port, and an exit
code a script can trust.
</translation>
    </message>
    <message>
        <source>%1 和 %2 是同一个设备（%3）。</source>
        <translation>%1 and %2 are the same device (%3).</translation>
    </message>
    <message>
        <source>%1 和 %2 是同一个串口服务器端口（%3）。</source>
        <translation>%1 and %2 are one port of one serial server (%3).</translation>
    </message>
    <message>
        <source>没有找到任何现有的串口。</source>
        <translation>no serial port is present.</translation>
    </message>
    <message>
        <source>：</source>
        <translation>: </translation>
    </message>
    <message>
        <source>（%1）</source>
        <translation> (%1)</translation>
    </message>
    <message>
        <source>校验错误：%1</source>
        <translation>bad checksum: %1</translation>
    </message>
    <message>
        <source>已中断</source>
        <translation>interrupted</translation>
    </message>
    <message>
        <source>应答校验错误：%1</source>
        <translation>reply with a bad checksum: %1</translation>
    </message>
    <message>
        <source>设备已断开</source>
        <translation>the device went away</translation>
    </message>
    <message>
        <source>在 %1 波特都没有传感器应答</source>
        <translation>no sensor answered at %1 baud</translation>
    </message>
    <message>
        <source>qln72t：%1</source>
        <translation>qln72t: %1</translation>
    </message>
    <message>
        <source>详见 qln72t --help。</source>
        <translation>See qln72t --help.</translation>
    </message>
    <message>
        <source>等待应答:
  read-address                等地址应答
  write-address               等地址已写应答
  read-card                   等所给地址的卡数据
  set-baud, output-mode, output-content, write-card
                              等一个长度为 4、类型为该请求命令码的短应答。
                              这是模拟传感器 qln72t-sim 的应答；真实传感器对
                              这些请求的应答未见说明，传感器不应答时请用
                              --no-wait
校验错误的应答会报告，并继续等到超时。修改参数后传感器需要重新上电才能
生效。
</source>
        <translation>Waiting for replies:
  read-address                waits for the address reply
  write-address               waits for the address-written reply
  read-card                   waits for the card data at the asked address
  set-baud, output-mode, output-content, write-card
                              wait for a short reply (length byte 4) whose kind
                              is the request&apos;s command code. That is what the
                              simulated sensor qln72t-sim answers; what a real
                              sensor answers to them is not documented, so use
                              --no-wait for a sensor that answers nothing
A reply with a bad checksum is reported and the wait goes on until the timeout.
The sensor takes new settings only after it is powered off and on again.
</translation>
    </message>
    <message>
        <source>%1 的参数“%2”无效：应为 %3；是不是要用“%4”？</source>
        <translation>argument &quot;%2&quot; of %1 is not valid: give %3; did you mean &quot;%4&quot;?</translation>
    </message>
    <message>
        <source>列出本机现有的串口 COM1～COM16 及其设备</source>
        <translation>list the present ports COM1..COM16 and their
devices</translation>
    </message>
    <message>
        <source>读传感器地址</source>
        <translation>read the sensor&apos;s address</translation>
    </message>
    <message>
        <source>把地址改为 NEW（0～255），报告原地址和新地址</source>
        <translation>give the sensor the address NEW (0..255); reports
the old and the new address</translation>
    </message>
    <message>
        <source>读卡；不给 --address 时先读地址</source>
        <translation>read the card; without --address the address is
read first</translation>
    </message>
    <message>
        <source>向卡写四个十六进制字节，如 12345678 或
&quot;12 34 56 78&quot;</source>
        <translation>write four hex bytes to the card, such as
12345678 or &quot;12 34 56 78&quot;</translation>
    </message>
    <message>
        <source>设置传感器波特率：2400 4800 9600 38400 57600
115200</source>
        <translation>set the sensor&apos;s baud rate: 2400 4800 9600 38400
57600 115200</translation>
    </message>
    <message>
        <source>默认输出数据 / 默认输出卡号</source>
        <translation>output the card&apos;s data / its card number</translation>
    </message>
    <message>
        <source>扫描连续输出 / 扫描单次输出 / 应答式输出</source>
        <translation>output continuously while scanning / once per
scan / only when asked</translation>
    </message>
    <message>
        <source>显示收到的每个应答（带时间），直到按 Ctrl+C</source>
        <translation>print every reply as it arrives, decoded and time
stamped, until Ctrl+C</translation>
    </message>
    <message>
        <source>在每个串口上依次用各波特率读地址，报告哪些串口
的传感器应答、在哪个波特率和地址</source>
        <translation>read the address on every port at each baud rate
and report which ports answer, at which rate and
address</translation>
    </message>
    <message>
        <source>线路参数：波特率,校验位,数据位,停止位，默认
9600,n,8,1（find 只用其中的校验位、数据位和
停止位）</source>
        <translation>line settings baud,parity,data bits,stop bits;
default 9600,n,8,1 (find uses only parity, data
and stop bits)</translation>
    </message>
    <message>
        <source>每次等待应答的时间，默认 1000 毫秒</source>
        <translation>how long each wait for a reply lasts; default
1000 ms</translation>
    </message>
    <message>
        <source>超时后重发请求的次数，默认 0</source>
        <translation>how often a request is sent again after a
timeout; default 0</translation>
    </message>
    <message>
        <source>set-baud、output-content、output-mode 和
write-card 只发送，不等应答</source>
        <translation>set-baud, output-content, output-mode and
write-card only send, without waiting for a reply</translation>
    </message>
    <message>
        <source>每个结果输出一行 JSON</source>
        <translation>print each result as one line of JSON</translation>
    </message>
    <message>
        <source>read-card：读这个地址（0～255）的卡，不先读地址</source>
        <translation>read-card: read the card at this address (0..255)
without reading the address first</translation>
    </message>
    <message>
        <source>monitor：另显示每个应答的十六进制字节</source>
        <translation>monitor: also print each reply&apos;s bytes in hex</translation>
    </message>
    <message>
        <source>%1 中波特率 %2 出现了两次。</source>
        <translation>baud rate %2 is given twice in %1.</translation>
    </message>
    <message>
        <source>find：依次试的波特率，如 9600,38400；默认全部
六种</source>
        <translation>find: the baud rates to try in turn, such as
9600,38400; default all six</translation>
    </message>
    <message>
        <source>find：逐个探测串口；默认同时探测所有串口</source>
        <translation>find: probe the ports one after another; default
all at once</translation>
    </message>
    <message>
        <source>显示本帮助</source>
        <translation>show this help</translation>
    </message>
    <message>
        <source>显示版本</source>
        <translation>show the version</translation>
    </message>
    <message>
        <source>、</source>
        <translation>, </translation>
    </message>
    <message>
        <source>未知选项“%1”；是不是要用“%2”？</source>
        <translation>unknown option &quot;%1&quot;; did you mean &quot;%2&quot;?</translation>
    </message>
    <message>
        <source>未知命令“%1”；是不是要用“%2”？</source>
        <translation>unknown command &quot;%1&quot;; did you mean &quot;%2&quot;?</translation>
    </message>
    <message>
        <source>选项 %1 不能用于 %2，只能用于 %3。</source>
        <translation>option %1 does not go with %2, only with %3.</translation>
    </message>
    <message>
        <source>环境变量 QLN72T_PORT=“%1”：%2</source>
        <translation>QLN72T_PORT=&quot;%1&quot;: %2</translation>
    </message>
    <message>
        <source>%1 需要用 --port 指定串口（或 --port all），或设置环境变量 QLN72T_PORT。</source>
        <translation>%1 needs a port: give --port (or --port all), or set QLN72T_PORT.</translation>
    </message>
    <message>
        <source>命令:</source>
        <translation>Commands:</translation>
    </message>
    <message>
        <source>选项:</source>
        <translation>Options:</translation>
    </message>
    <message>
        <source>环境:</source>
        <translation>Environment:</translation>
    </message>
    <message>
        <source>不给 --port 时要用的串口：一个，或用逗号分隔的
几个，如 COM3,COM4</source>
        <translation>the ports to use without --port: one, or several
separated by commas, such as COM3,COM4</translation>
    </message>
    <message>
        <source>COMn 链接所在的串口目录，默认
~/.config/qln72t/ports</source>
        <translation>the port directory holding COMn links; default
~/.config/qln72t/ports</translation>
    </message>
    <message>
        <source>无法写出结果：%1</source>
        <translation>cannot write the results: %1</translation>
    </message>
    <message numerus="yes">
        <source>%1 毫秒内（共发送 %n 次）没有等到应答，只收到：%2（%3）</source>
        <translation>
            <numerusform>no awaited reply within %1 ms (sent once), only: %2 (%3)</numerusform>
            <numerusform>no awaited reply within %1 ms (sent %n times), only: %2 (%3)</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1 毫秒内没有应答（共发送 %n 次）</source>
        <translation>
            <numerusform>no reply within %1 ms (sent once)</numerusform>
            <numerusform>no reply within %1 ms (sent %n times)</numerusform>
        </translation>
    </message>
    <message>
        <source>没有找到任何现有的串口；%1</source>
        <translation>no serial port is present; %1</translation>
    </message>
    <message>
        <source>要用的串口：COM 名（与设置软件相同的对应：先看
串口目录中的链接，再用默认表）、设备路径、网络
串口的 URL（rfc2217://主机:端口 或
socket://主机:端口，见下文“网络串口”），或
all（所有现有串口）；可给多次，命令在所有串口
上同时执行，按给出的顺序每个串口报告一行。
不给时用 QLN72T_PORT 中的串口；两者都没有时，
find 用所有现有串口</source>
        <translation>the port to use: a COM name (mapped as the setup
window maps it: a link in the port directory
first, then the default table), a device path,
a network port&apos;s URL (rfc2217://HOST:PORT or
socket://HOST:PORT, see &quot;Network ports&quot; below),
or all for every present port; give it several
times to run the command on all of them at once,
one result line per port in the order given.
Without it, the ports in QLN72T_PORT; without
either, find uses every present port</translation>
    </message>
    <message>
        <source>find 不能用于 %1：它要在对端线路上逐个试波特率，而 socket:// 是原始 TCP，线路参数送不到串口服务器那一端。请用 rfc2217://，或直接用服务器设定的波特率读地址（read-address）。</source>
        <translation>find cannot run over %1: it tries each baud rate on the far line, and socket:// is raw TCP, which carries no line settings to the serial server. Use rfc2217://, or read the address (read-address) at the rate the server is set to.</translation>
    </message>
    <message>
        <source>用法：qln72t ports [--json]
  或：qln72t [--port COMn|设备|URL|all]... [选项]... 命令 [参数]
</source>
        <translation>Usage: qln72t ports [--json]
  or:  qln72t [--port COMn|DEVICE|URL|all]... [OPTION]... COMMAND [ARGS]
</translation>
    </message>
    <message>
        <source>网络串口:
  rfc2217://HOST:PORT         串口服务器（如 ser2net）上的串口，telnet 加
                              RFC 2217：--line 的参数送到对端线路，find 在
                              对端逐个试波特率。IPv6 写作 [::1]
  socket://HOST:PORT          原始 TCP：线路参数保持服务器自己的设置，
                              不能用于 find；set-baud 之后还须改服务器的
                              波特率
串口目录中指向这种 URL 的链接 COMn 让 COMn 指这个网络串口（ln -s
rfc2217://station7:2001 ~/.config/qln72t/ports/COM5）；只有这样映射的网络
串口才出现在 ports 和 --port all 中。打开最多等 3 秒；连接断开或服务器
15 秒不应答（rfc2217）算设备断开。
RFC 2217 和原始 TCP 都不加密、不认证，网上任何人都能看到并改动传感器的
数据：只在可信的网络上使用，或经 SSH 隧道（ssh -N -L 2001:localhost:2001
station7，再用 rfc2217://localhost:2001），并让服务器只监听 127.0.0.1。
</source>
        <translation>Network ports:
  rfc2217://HOST:PORT         a port on a serial server (such as ser2net),
                              telnet with RFC 2217: the --line settings reach
                              the far line, and find tries each rate there.
                              IPv6 is written [::1]
  socket://HOST:PORT          raw TCP: the line keeps the server&apos;s own
                              settings; find refuses it, and after set-baud the
                              server&apos;s rate must be changed as well
A link COMn in the port directory whose target is such a URL makes COMn that
network port (ln -s rfc2217://station7:2001 ~/.config/qln72t/ports/COM5); only
network ports mapped so are part of ports and --port all. Opening waits 3 s at
most; a dropped connection, or (rfc2217) a server silent for 15 s, counts as a
device that went away.
RFC 2217 and raw TCP carry no encryption and no authentication: anyone on the
network can read and change what goes to the sensors. Keep them on a trusted
network, or tunnel them through SSH (ssh -N -L 2001:localhost:2001 station7,
then rfc2217://localhost:2001) with the server listening on 127.0.0.1 only.
</translation>
    </message>
    <message>
        <source>传感器改用新波特率后，还须把串口服务器 %1 自己的线路波特率改为 %2，否则再也听不到这个传感器。</source>
        <translation>once the sensor uses the new baud rate, the line rate of the serial server %1 itself must be changed to %2 as well, or the sensor is not heard any more.</translation>
    </message>
    <message>
        <source>成批设置：每个串口上等传感器接上，给它下一个
地址（从 --first 起，每个地址只给一次）和所给
的设置，每个传感器报告一行并响铃，等它断电或
拔下后再等下一个；按 Ctrl+C 或地址用完时结束，
并报告总结</source>
        <translation>the installer&apos;s loop: on each port wait for a
sensor, give it the next address (from --first,
each address once) and the settings asked for,
report it in one line with a bell, wait until it
is powered off or unplugged, then wait for the
next; ends with a summary on Ctrl+C or when the
addresses are used up</translation>
    </message>
    <message>
        <source>provision：分配的第一个地址（0～255）</source>
        <translation>provision: the first address to give (0..255)</translation>
    </message>
    <message>
        <source>provision：分配的最后一个地址，用完时结束；默认
255</source>
        <translation>provision: the last address to give; the run
ends when it is used; default 255</translation>
    </message>
    <message>
        <source>provision：新传感器出厂时的地址，默认 1；不能在
--first 到 --last 之内</source>
        <translation>provision: the address new sensors come with,
default 1; it may not lie from --first to --last</translation>
    </message>
    <message>
        <source>provision：并设置传感器波特率</source>
        <translation>provision: also set the sensor&apos;s baud rate</translation>
    </message>
    <message>
        <source>provision：并设置输出方式（continuous、single
或 answer）</source>
        <translation>provision: also set the output mode
(continuous, single or answer)</translation>
    </message>
    <message>
        <source>provision：并设置输出内容（data 或 card-number）</source>
        <translation>provision: also set the output content (data or
card-number)</translation>
    </message>
    <message>
        <source>选项 %1 需要一个文件名。</source>
        <translation>option %1 needs a file name.</translation>
    </message>
    <message>
        <source>provision：每个传感器在这个 CSV 文件末尾记一行；
用同一个文件再次运行时接着分配，已记下的地址
不再分配</source>
        <translation>provision: append one row per sensor to this CSV
file; a run with the same file continues it and
never gives an address written in it again</translation>
    </message>
    <message>
        <source>--last %1 小于 --first %2。</source>
        <translation>--last %1 is below --first %2.</translation>
    </message>
    <message>
        <source>出厂地址 %1 在分配范围 %2～%3 之内：新传感器会像已分配过的一样。请让 --first 和 --last 避开它，或用 --factory-address 给出出厂地址。</source>
        <translation>the factory address %1 lies in the range %2 to %3: every new sensor would look set up already. Keep --first and --last clear of it, or give the factory address with --factory-address.</translation>
    </message>
    <message>
        <source>%1 需要选项 %2。</source>
        <translation>%1 needs the option %2.</translation>
    </message>
    <message>
        <source>退出码:
  0    所有串口都成功（find：至少一个传感器应答）
  1    有串口在等待时间内没有应答、应答错误，或打开之后设备断开、串口
       服务器断开连接（find：没有传感器应答）
  2    用法错误
  3    有串口打不开（不存在、被占用、没有权限、参数不被接受，或串口服务器
       在打开时就关闭了连接：rfc2217:// 和 socket:// 都是 3）
  4    结果无法写出（标准输出已满或已关闭，或读取它的程序已退出）
  130  被 Ctrl+C 中断（monitor 除外，它以 0 结束）
有多个串口时取最大的退出码。provision 按 Ctrl+C 正常结束：没有传感器
失败时为 0，有失败时为 1。
</source>
        <translation>Exit status:
  0    every port succeeded (find: any sensor answered)
  1    some port gave no reply or a wrong one in time, or, once open, its
       device or serial server went away (find: no sensor answered)
  2    bad usage
  3    some port could not be opened (missing, taken, no permission,
       settings the driver refuses, or a serial server that closed the
       connection at connect: 3 for rfc2217:// and socket:// alike)
  4    a result could not be written (standard output full or closed, or the
       program reading it has gone)
  130  interrupted by Ctrl+C (except monitor, which then ends with 0)
With several ports the highest code wins. provision ends normally on Ctrl+C:
with 0 when no sensor failed, 1 when one did.
</translation>
    </message>
    <message>
        <source>记录文件 %1 不是普通文件。</source>
        <translation>the log %1 is not a regular file.</translation>
    </message>
    <message>
        <source>无法打开记录文件 %1：%2</source>
        <translation>cannot open the log %1: %2</translation>
    </message>
    <message>
        <source>记录文件 %1 正被另一个 provision 使用。</source>
        <translation>the log %1 is in use by another provision run.</translation>
    </message>
    <message>
        <source>无法锁定记录文件 %1：%2</source>
        <translation>cannot lock the log %1: %2</translation>
    </message>
    <message>
        <source>无法读取记录文件 %1：%2</source>
        <translation>cannot read the log %1: %2</translation>
    </message>
    <message>
        <source>记录文件 %1 不是 provision 的记录：%2</source>
        <translation>%1 is not a provision log: %2</translation>
    </message>
    <message>
        <source>第一行应为“%1”</source>
        <translation>its first line should be &quot;%1&quot;</translation>
    </message>
    <message>
        <source>第 %1 条记录</source>
        <translation>record %1</translation>
    </message>
    <message>
        <source>%1 有 %2 栏，应为 6 栏</source>
        <translation>%1 has %2 columns, not 6</translation>
    </message>
    <message>
        <source>%1 的新地址“%2”无效</source>
        <translation>the new address &quot;%2&quot; of %1 is not valid</translation>
    </message>
    <message>
        <source>无法写入记录文件 %1：%2</source>
        <translation>cannot write the log %1: %2</translation>
    </message>
    <message>
        <source>地址 %1 已由本次分配过，跳过，未作改动</source>
        <translation>address %1 was given out by this run already: skipped, left as it is</translation>
    </message>
    <message>
        <source>已中断，未发送</source>
        <translation>interrupted, not sent</translation>
    </message>
    <message>
        <source>设备已断开，未发送</source>
        <translation>the device went away, not sent</translation>
    </message>
    <message>
        <source>地址 %1 → %2</source>
        <translation>address %1 -&gt; %2</translation>
    </message>
    <message>
        <source>%1 未确认（%2）</source>
        <translation>%1 not confirmed (%2)</translation>
    </message>
    <message>
        <source>，读回地址 %1：%2 留给下一个传感器</source>
        <translation>, read back address %1: %2 goes to the next sensor</translation>
    </message>
    <message>
        <source>，读回地址 %1：已用掉</source>
        <translation>, read back address %1: used up</translation>
    </message>
    <message>
        <source>，读不回地址：%1 算作已用掉</source>
        <translation>, no address read back: %1 counts as used up</translation>
    </message>
    <message>
        <source>%1 失败（%2）</source>
        <translation>%1 failed (%2)</translation>
    </message>
    <message>
        <source>%1 未做（%2）</source>
        <translation>%1 not done (%2)</translation>
    </message>
    <message>
        <source>，</source>
        <translation>, </translation>
    </message>
    <message>
        <source>已设好</source>
        <translation>set up</translation>
    </message>
    <message>
        <source>失败</source>
        <translation>FAILED</translation>
    </message>
    <message>
        <source>注意：%1。每个传感器设好后请给它断电或拔下，再接下一个。</source>
        <translation>Note: %1. Power each sensor off (or unplug it) once it is set up, then connect the next.</translation>
    </message>
    <message numerus="yes">
        <source>接着记录文件 %1：其中已记有 %n 个传感器，已分配的地址不再分配。</source>
        <translation>
            <numerusform>Continuing the log %1: it holds one sensor; its address is not given again.</numerusform>
            <numerusform>Continuing the log %1: it holds %n sensors; their addresses are not given again.</numerusform>
        </translation>
    </message>
    <message>
        <source>地址 %1～%2 已全部分配。</source>
        <translation>every address from %1 to %2 has been given out.</translation>
    </message>
    <message>
        <source>在 %1 上等待传感器；分配地址 %2～%3，下一个为 %4%5。</source>
        <translation>Waiting for sensors on %1; addresses %2 to %3, the next is %4%5.</translation>
    </message>
    <message>
        <source>，然后 %1</source>
        <translation>, then %1</translation>
    </message>
    <message>
        <source>（继续等待）</source>
        <translation> (still waiting)</translation>
    </message>
    <message numerus="yes">
        <source>设好 %n 个传感器</source>
        <translation>
            <numerusform>set up one sensor</numerusform>
            <numerusform>set up %n sensors</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>跳过 %n 个</source>
        <translation>
            <numerusform>skipped one</numerusform>
            <numerusform>skipped %n</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>失败 %n 个</source>
        <translation>
            <numerusform>one failed</numerusform>
            <numerusform>%n failed</numerusform>
        </translation>
    </message>
    <message>
        <source>。</source>
        <translation>.</translation>
    </message>
    <message>
        <source>失败：</source>
        <translation>failed: </translation>
    </message>
    <message>
        <source>地址已用完。</source>
        <translation>the addresses are used up.</translation>
    </message>
    <message>
        <source>下一个空闲地址：%1</source>
        <translation>next free address: %1</translation>
    </message>
    <message>
        <source>列出本机现有的串口及其设备</source>
        <translation>list the present ports and their devices</translation>
    </message>
    <message>
        <source>读 COM3 上传感器的地址</source>
        <translation>read the address of the sensor on COM3</translation>
    </message>
    <message>
        <source>把 COM3 上传感器的地址改为 12</source>
        <translation>give the sensor on COM3 the address 12</translation>
    </message>
    <message>
        <source>读卡，结果为一行 JSON</source>
        <translation>read the card, the result as one line of JSON</translation>
    </message>
    <message>
        <source>向 COM3 前的卡写入 12 34 56 78</source>
        <translation>write 12 34 56 78 to the card at COM3</translation>
    </message>
    <message>
        <source>同时设置两个传感器的波特率</source>
        <translation>set two sensors&apos; baud rate at once</translation>
    </message>
    <message>
        <source>让传感器默认输出卡号</source>
        <translation>make the sensor output the card number</translation>
    </message>
    <message>
        <source>让传感器只在被问到时应答</source>
        <translation>make the sensor answer only when asked</translation>
    </message>
    <message>
        <source>显示 COM3 上收到的每个应答及其字节，直到按
Ctrl+C</source>
        <translation>show every reply heard on COM3 with its bytes,
until Ctrl+C</translation>
    </message>
    <message>
        <source>找出所有串口上的传感器</source>
        <translation>find the sensors on every port</translation>
    </message>
    <message>
        <source>在两个串口上给接上的新传感器依次分配地址
10、11……，记入 station.csv</source>
        <translation>give new sensors plugged into two ports the
addresses 10, 11, ... and log them in station.csv</translation>
    </message>
    <message>
        <source>--version 不带其他参数。</source>
        <translation>--version takes no other argument.</translation>
    </message>
    <message>
        <source>例子:</source>
        <translation>Examples:</translation>
    </message>
    <message>
        <source>读 COM3 和 COM4 上传感器的地址</source>
        <translation>read the addresses of the sensors on COM3 and
COM4</translation>
    </message>
    <message>
        <source>读串口服务器 station7 端口 2001 上传感器的地址</source>
        <translation>read the address of the sensor on port 2001 of
the serial server station7</translation>
    </message>
    <message>
        <source>说明的语言：中文区域（如 zh_CN.UTF-8）说中文，
其他区域说英文；LC_ALL 或 LC_MESSAGES 为 C
或 POSIX 时总说英文</source>
        <translation>the language: Chinese in a Chinese locale (such
as zh_CN.UTF-8), English in any other; LC_ALL or
LC_MESSAGES of C or POSIX always mean English</translation>
    </message>
    <message>
        <source>文件:</source>
        <translation>Files:</translation>
    </message>
    <message>
        <source>COMn 链接：指向设备或网络串口的 URL</source>
        <translation>COM links: each names a device or a network
port&apos;s URL</translation>
    </message>
    <message>
        <source>打开的串口的锁文件，其他串口程序也认它</source>
        <translation>the lock file of an open port, which other
serial programs respect too</translation>
    </message>
    <message>
        <source>provision --log 的记录，每个传感器一行</source>
        <translation>provision --log&apos;s record, one row per sensor</translation>
    </message>
    <message>
        <source>JSON 输出:
  --json 时每个结果、通知和 provision 的每一步各写一行 JSON 对象；每个对象
  都有 &quot;kind&quot;（对象的种类）和 &quot;v&quot;（格式的版本，现为 1：只会增加字段，
  改名或改变含义时版本加一）。各种对象的字段和 error_kind 的值见
  qln72t(1) 的 JSON OUTPUT 一节。
</source>
        <translation>JSON output:
  With --json every result, every notice and every step of provision is one
  line holding one JSON object; each has &quot;kind&quot; (what it is) and &quot;v&quot; (the
  version of the format, now 1: fields are only added; a renamed field or a
  new meaning raises it). The fields of each kind and the values of
  error_kind are in the JSON OUTPUT section of qln72t(1).
</translation>
    </message>
    <message>
        <source>报告问题：%1
</source>
        <translation>Report bugs to &lt;%1&gt;.
</translation>
    </message>
    <message>
        <source>用法：qln72t %1</source>
        <translation>Usage: qln72t %1</translation>
    </message>
    <message>
        <source>用法：qln72t [--port COMn|设备|URL|all]... [选项]... %1</source>
        <translation>Usage: qln72t [--port COMn|DEVICE|URL|all]... [OPTION]... %1</translation>
    </message>
    <message>
        <source>%1 的选项:</source>
        <translation>Options of %1:</translation>
    </message>
    <message>
        <source>通用选项:</source>
        <translation>Options of every command:</translation>
    </message>
    <message>
        <source>地址 %1 已由之前的一次运行分配过（见记录文件），跳过，未作改动</source>
        <translation>address %1 was given out by an earlier run (see the log): skipped, left as it is</translation>
    </message>
    <message>
        <source>记录文件的最后一行（%1 在 %2 上）被截断，其中没有地址</source>
        <translation>the log&apos;s last row (at %1 on %2) was cut off before its address</translation>
    </message>
    <message>
        <source>地址 %1：%3 在 %2 上已写入，未确认：请检查该传感器</source>
        <translation>address %1: written on %2 at %3, not confirmed: check that sensor</translation>
    </message>
    <message>
        <source>provision：也给不在出厂地址上的传感器分配地址；
默认只设置在 --factory-address 上的传感器，其他
的报告为跳过</source>
        <translation>provision: renumber sensors that are not at the
factory address too; by default only a sensor at
--factory-address is set up, the others are
reported skipped</translation>
    </message>
    <message>
        <source>provision：不响铃（默认设好一个传感器响一声，失败
或跳过时隔 200 毫秒响三声）</source>
        <translation>provision: no bells (by default one bell for a
sensor set up, three bells 200 ms apart for one
that failed or was skipped)</translation>
    </message>
    <message>
        <source>地址 %1 不是出厂地址 %2，跳过，未作改动（--renumber 也给它分配地址）</source>
        <translation>address %1 is not the factory address %2: skipped, left as it is (--renumber gives it one too)</translation>
    </message>
    <message numerus="yes">
        <source>（已完成 %1/%2，还剩 %n 个地址）</source>
        <translation>
            <numerusform> (%1/%2 done, one address left)</numerusform>
            <numerusform> (%1/%2 done, %n addresses left)</numerusform>
        </translation>
    </message>
    <message>
        <source>（已完成 %1，地址已用完）</source>
        <translation> (%1 done, no address left)</translation>
    </message>
    <message>
        <source>（已完成 %1，下一个 %2）</source>
        <translation> (%1 done, next %2)</translation>
    </message>
    <message>
        <source>设备不在，等它接上</source>
        <translation>no device: waiting for one to be plugged in</translation>
    </message>
    <message>
        <source>等待传感器</source>
        <translation>waiting for a sensor</translation>
    </message>
    <message>
        <source>已拔下，接回时再用</source>
        <translation>unplugged: taken again when it is back</translation>
    </message>
    <message>
        <source>%1（以及此后接上的串口）</source>
        <translation>%1 (and every port plugged in later)</translation>
    </message>
    <message>
        <source>退出码、环境和其他命令见 qln72t --help 和 man qln72t。</source>
        <translation>See qln72t --help and man qln72t for the exit statuses, the environment
and the other commands.</translation>
    </message>
    <message>
        <source>线路把发出的数据原样送回（回环插头，或听得见自己发送的 RS-485 适配器）</source>
        <translation>the line sends back what is sent (a loopback plug, or an RS-485 adapter that hears its own transmitter)</translation>
    </message>
    <message>
        <source>；%1，送回的数据不算应答</source>
        <translation>; %1, and what it sends back is no answer</translation>
    </message>
    <message>
        <source>%1，后面没有传感器应答</source>
        <translation>%1, and no sensor answers behind it</translation>
    </message>
</context>
<context>
    <name>CLineSettings</name>
    <message>
        <source>串口参数“%1”无效：%2。请改正后重试。</source>
        <translation>line settings &quot;%1&quot; are not valid: %2. Correct them and try again.</translation>
    </message>
    <message>
        <source>串口驱动不接受%1“%2”（%3）：请换一个%1后重新打开串口。</source>
        <translation>the serial driver does not take the %1 &quot;%2&quot; (%3): choose another %1 and open the port again.</translation>
    </message>
    <message>
        <source>应为用逗号分隔的四项：波特率,校验位,数据位,停止位</source>
        <translation>give four fields separated by commas: baud rate,parity,data bits,stop bits</translation>
    </message>
    <message>
        <source>波特率“%1”不是正整数</source>
        <translation>baud rate &quot;%1&quot; is not a positive whole number</translation>
    </message>
    <message>
        <source>校验位“%1”应为 n、e、o、m 或 s</source>
        <translation>parity &quot;%1&quot; must be n, e, o, m or s</translation>
    </message>
    <message>
        <source>数据位“%1”应为 5 到 8</source>
        <translation>data bits &quot;%1&quot; must be 5 to 8</translation>
    </message>
    <message>
        <source>停止位“%1”应为 1、1.5 或 2</source>
        <translation>stop bits &quot;%1&quot; must be 1, 1.5 or 2</translation>
    </message>
    <message>
        <source>停止位 1.5 只能与 5 个数据位一起使用，%1 个数据位时请选 1 或 2 个停止位</source>
        <translation>1.5 stop bits go only with 5 data bits; with %1 data bits choose 1 or 2 stop bits</translation>
    </message>
    <message>
        <source>校验位</source>
        <translation>parity</translation>
    </message>
    <message>
        <source>数据位</source>
        <translation>data bits</translation>
    </message>
    <message>
        <source>停止位</source>
        <translation>stop bits</translation>
    </message>
    <message>
        <source>波特率</source>
        <translation>baud rate</translation>
    </message>
    <message>
        <source>波特率“%1”超出范围：应为 %2～%3</source>
        <translation>baud rate &quot;%1&quot; is out of range: give %2 to %3</translation>
    </message>
    <message>
        <source>设备没有采用这个波特率，实际为 %1</source>
        <translation>the device did not take it and runs at %1</translation>
    </message>
    <message>
        <source>设备没有采用这个波特率</source>
        <translation>the device did not take it</translation>
    </message>
</context>
<context>
    <name>CMSComm</name>
    <message>
        <source>本机有 %1 个串口设备（%2）当前用户无权打开，所以没有列出：%3</source>
        <translation>this user may not open %1 serial device(s) here (%2), so they are not listed: %3</translation>
    </message>
    <message>
        <source>、</source>
        <translation>, </translation>
    </message>
    <message>
        <source>串口 %1 已经打开，不能更换端口号：请先关闭串口。</source>
        <translation>port %1 is open and cannot be moved: close it first.</translation>
    </message>
    <message>
        <source>输出缓冲区大小 %1 无效：应为正数。</source>
        <translation>output buffer size %1 is not valid: give a positive number.</translation>
    </message>
    <message>
        <source>读取长度 %1 无效：应为 0（全部读取）或正数。</source>
        <translation>input length %1 is not valid: give 0 (read all) or a positive number.</translation>
    </message>
    <message>
        <source>输入方式 %1 无效：应为 0（文本）或 1（二进制）。</source>
        <translation>input mode %1 is not valid: give 0 (text) or 1 (binary).</translation>
    </message>
    <message>
        <source>接收阈值 %1 无效：应为 0 或正数。</source>
        <translation>receive threshold %1 is not valid: give 0 or a positive number.</translation>
    </message>
    <message>
        <source>串口 %1 已经打开：请先关闭串口再重新打开。</source>
        <translation>port %1 is already open: close it before opening it again.</translation>
    </message>
    <message>
        <source>端口号 %1 无效：请先在端口列表中选择一个串口（COM1～COM16），再打开串口。</source>
        <translation>port number %1 is not valid: choose a port (COM1 to COM16) first, then open it.</translation>
    </message>
    <message>
        <source>找不到串口 %1 的设备%2：请检查串口线或 USB 转串口适配器是否已接好，然后在端口列表中重新选择端口。</source>
        <translation>the device of port %1%2 is missing: check that the serial cable or the USB serial adapter is plugged in, then choose the port again.</translation>
    </message>
    <message>
        <source>（%1）</source>
        <translation> (%1)</translation>
    </message>
    <message>
        <source>没有权限打开串口 %1（%2）：%3</source>
        <translation>no permission to open port %1 (%2): %3</translation>
    </message>
    <message>
        <source>无法打开串口 %1（%2）：%3。请检查设备后重试。</source>
        <translation>cannot open port %1 (%2): %3. Check the device and try again.</translation>
    </message>
    <message>
        <source>串口 %1 的设备已断开（%2）：请关闭串口，检查连接后重新打开。</source>
        <translation>the device of port %1 went away (%2): close the port, check the connection and open it again.</translation>
    </message>
    <message>
        <source>串口尚未打开，无法发送：请先打开串口。</source>
        <translation>the port is not open, nothing can be sent: open the port first.</translation>
    </message>
    <message>
        <source>要发送的 %1 字节超过了串口 %2 的输出缓冲区（%3 字节）：没有发送任何数据。</source>
        <translation>the %1 bytes to send exceed the output buffer of port %2 (%3 bytes): nothing was sent.</translation>
    </message>
    <message>
        <source>串口 %1 暂时不接收数据（还有 %2 字节等待发送），本次请求没有发送：请确认设备在读取数据，稍后再试。</source>
        <translation>port %1 is not taking data for now (%2 bytes still wait to be sent); this request was not sent: check that the device reads its data and try again later.</translation>
    </message>
    <message>
        <source>串口参数“%1”无效：没有选择校验位。请在校验位列表中选择 Even、None 或 Odd（在列表中输入的文字不算选择），再打开串口。</source>
        <translation>line settings &quot;%1&quot; are not valid: no parity is chosen. Choose Even, None or Odd in the parity list (text typed into the list does not choose one), then open the port.</translation>
    </message>
    <message>
        <source>请把当前用户加入 %1 组（sudo usermod -aG %1 $USER），重新登录后再试。</source>
        <translation>add your user to the %1 group (sudo usermod -aG %1 $USER), log in again and retry.</translation>
    </message>
    <message>
        <source>串口 %1 正在打开：请等它打开或关闭后再试。</source>
        <translation>port %1 is being opened: wait until it is open, or close it, and try again.</translation>
    </message>
    <message>
        <source>%1：%2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>socket:// 端口是原始 TCP：波特率、数据位、校验位和停止位不会送到串口服务器那一端，线路参数保持服务器自己的设置。要从这里设置线路参数，请用 rfc2217://。</source>
        <translation>a socket:// port is raw TCP: baud rate, data bits, parity and stop bits do not reach the serial server&apos;s line, which keeps the server&apos;s own settings. To set the line from here, use rfc2217://.</translation>
    </message>
    <message>
        <source>除 root 外没有哪个用户组可以读写该设备，加入用户组也无济于事：请让管理员修改设备的权限（例如用 udev 规则）后再试。</source>
        <translation>no group but root&apos;s may read and write the device, so joining a group would not help: ask an administrator to change the device&apos;s permissions (with a udev rule, say) and retry.</translation>
    </message>
    <message>
        <source>没有找到串口：请接上 USB 转串口适配器或串口线；或者在端口目录 %1 中把串口设备链接为 COM1～COM16（例如 ln -s /dev/ttyUSB0 %1/COM3）。</source>
        <translation>no serial port was found: plug in a USB serial adapter or the serial cable, or link a serial device as COM1 to COM16 in the port directory %1 (for example ln -s /dev/ttyUSB0 %1/COM3). </translation>
    </message>
    <message>
        <source>%1（%2）</source>
        <translation>%1 (%2)</translation>
    </message>
</context>
<context>
    <name>CNetworkAddress</name>
    <message>
        <source>主机名有 %1 个字符，超过了 %2</source>
        <translation>the host name has %1 characters, more than %2</translation>
    </message>
    <message>
        <source>开头有空格</source>
        <translation>it begins with a blank</translation>
    </message>
    <message>
        <source>结尾有空格</source>
        <translation>it ends with a blank</translation>
    </message>
    <message>
        <source>本工具不接受 %1:// 形式的地址</source>
        <translation>this tool does not take %1:// addresses</translation>
    </message>
    <message>
        <source>%1: 之后应是两个斜杠 //</source>
        <translation>%1: must be followed by two slashes //</translation>
    </message>
    <message>
        <source>缺少主机和端口</source>
        <translation>the host and the port are missing</translation>
    </message>
    <message>
        <source>网络串口“%1”无效：%2。应写作 rfc2217://主机:端口 或 socket://主机:端口，IPv6 地址写在方括号中，如 rfc2217://[::1]:2001。</source>
        <translation>network port &quot;%1&quot; is not valid: %2. Write rfc2217://HOST:PORT or socket://HOST:PORT, an IPv6 address in brackets, such as rfc2217://[::1]:2001.</translation>
    </message>
    <message>
        <source>不是 rfc2217:// 或 socket:// 开头</source>
        <translation>it starts with neither rfc2217:// nor socket://</translation>
    </message>
    <message>
        <source>主机和端口之后不能再有路径或选项</source>
        <translation>nothing may follow the host and port, no path and no options</translation>
    </message>
    <message>
        <source>“%1”不是 主机:端口</source>
        <translation>&quot;%1&quot; is not HOST:PORT</translation>
    </message>
    <message>
        <source>端口 %1 超出范围：应为 1～65535</source>
        <translation>port %1 is out of range: give 1 to 65535</translation>
    </message>
</context>
<context>
    <name>CNetworkLine</name>
    <message>
        <source>串口服务器 %1</source>
        <translation>serial server %1</translation>
    </message>
    <message>
        <source>在 %1 秒内没有查到主机“%2”的地址：请检查主机名和网络。</source>
        <translation>the address of host &quot;%2&quot; was not found within %1 s: check the host name and the network.</translation>
    </message>
    <message>
        <source>找不到串口服务器的主机“%1”（%2）：请检查主机名。</source>
        <translation>the serial server&apos;s host &quot;%1&quot; is not found (%2): check the host name.</translation>
    </message>
    <message>
        <source>无法连接%1：%2。</source>
        <translation>cannot connect to %1: %2.</translation>
    </message>
    <message>
        <source>无法打开 %1。</source>
        <translation>cannot open %1.</translation>
    </message>
    <message>
        <source>波特率</source>
        <translation>baud rate</translation>
    </message>
    <message>
        <source>数据位</source>
        <translation>data bits</translation>
    </message>
    <message>
        <source>校验位</source>
        <translation>parity</translation>
    </message>
    <message>
        <source>停止位</source>
        <translation>stop bits</translation>
    </message>
    <message>
        <source>%1 不接受%2“%3”（它的回答是 %4）：请换一个%2后重试。</source>
        <translation>%1 does not take %2 &quot;%3&quot; (it answered %4): choose another %2 and try again.</translation>
    </message>
    <message>
        <source>%1 不支持 RFC 2217（拒绝了 COM-PORT 选项），线路参数无法送到对端。若它只提供原始 TCP，请改用 socket://%2。</source>
        <translation>%1 does not speak RFC 2217 (it refused the COM-PORT option), so the line settings cannot reach its line. If it offers raw TCP only, use socket://%2 instead.</translation>
    </message>
    <message>
        <source>在 %1 秒内没有连上%2：请检查网络、地址和端口。</source>
        <translation>no connection to %2 within %1 s: check the network, the address and the port.</translation>
    </message>
    <message>
        <source>%1 在 %2 秒内没有确认%3“%4”：它可能不支持这个值，请换一个%3后重试。</source>
        <translation>%1 did not confirm %3 &quot;%4&quot; within %2 s: it may not support that value; choose another %3 and try again.</translation>
    </message>
    <message>
        <source>%1 在 %2 秒内没有完成 RFC 2217 协商：它在回答，但太慢（只收到 %3 个字节）。请检查网络和串口服务器的负载后重试。</source>
        <translation>%1 did not finish the RFC 2217 negotiation within %2 s: it answers, but too slowly (only %3 bytes came). Check the network and the serial server&apos;s load, then try again.</translation>
    </message>
    <message>
        <source>%1 在 %2 秒内没有完成 RFC 2217 协商：它可能不是 RFC 2217 端口（ser2net 的 accepter 应为 telnet(rfc2217)），原始 TCP 端口请用 socket://。</source>
        <translation>%1 did not finish the RFC 2217 negotiation within %2 s: it may not be an RFC 2217 port (a ser2net accepter must be telnet(rfc2217)); use socket:// for a raw TCP port.</translation>
    </message>
    <message>
        <source>无法连接%1：连接被拒绝，那里没有服务在监听。请检查地址和端口，以及串口服务器是否在运行。</source>
        <translation>cannot connect to %1: connection refused, nothing listens there. Check the address and the port, and that the serial server runs.</translation>
    </message>
    <message>
        <source>%1 拒绝了连接：“%2”。端口可能正被其他程序使用，请稍后再试。</source>
        <translation>%1 turned the connection away: &quot;%2&quot;. The port may be in use by another program; try again later.</translation>
    </message>
    <message>
        <source>%1 在打开过程中关闭了连接。</source>
        <translation>%1 closed the connection while the port was being opened.</translation>
    </message>
    <message>
        <source>%1 关闭了连接，它说：“%2”。端口可能正被其他程序使用，请稍后再试。</source>
        <translation>%1 closed the connection, saying &quot;%2&quot;. The port may be in use by another program; try again later.</translation>
    </message>
    <message>
        <source>%1 关闭了连接。</source>
        <translation>%1 closed the connection.</translation>
    </message>
    <message>
        <source>与%1 的连接已断开：%2。</source>
        <translation>the connection to %1 is lost: %2.</translation>
    </message>
    <message>
        <source>%1 已有 %2 秒没有任何应答，连接视为已断开。</source>
        <translation>%1 has not answered for %2 s; the connection is taken as lost.</translation>
    </message>
</context>
<context>
    <name>CPortHolder</name>
    <message>
        <source>进程不明</source>
        <translation>a process not known by its id</translation>
    </message>
    <message>
        <source>进程 %1</source>
        <translation>process %1</translation>
    </message>
    <message>
        <source>进程 %1 %2</source>
        <translation>process %1 %2</translation>
    </message>
    <message>
        <source>它用 flock 锁住了设备</source>
        <translation>which holds the device with flock</translation>
    </message>
    <message>
        <source>锁文件 %1</source>
        <translation>lock file %1</translation>
    </message>
    <message>
        <source>（%1，%2）</source>
        <translation> (%1, %2)</translation>
    </message>
    <message>
        <source>（它以独占方式打开了设备）</source>
        <translation> (it has the device open in exclusive mode)</translation>
    </message>
</context>
<context>
    <name>CPortLock</name>
    <message>
        <source>未知</source>
        <translation>unknown</translation>
    </message>
    <message>
        <source>串口 %1 已被其他程序占用%2：请关闭正在使用该串口的程序（或另一个本软件窗口）后再打开。</source>
        <translation>port %1 is taken by another program%2: close the program that uses it (or another window of this tool) and open it again.</translation>
    </message>
    <message>
        <source>符号链接</source>
        <translation>a symbolic link</translation>
    </message>
    <message>
        <source>FIFO</source>
        <translation>a FIFO</translation>
    </message>
    <message>
        <source>文件夹</source>
        <translation>a folder</translation>
    </message>
    <message>
        <source>设备文件</source>
        <translation>a device</translation>
    </message>
    <message>
        <source>套接字</source>
        <translation>a socket</translation>
    </message>
    <message>
        <source>当前用户无权读取的文件</source>
        <translation>a file this user may not read</translation>
    </message>
    <message>
        <source>%1 字节的文件，比任何锁文件都大</source>
        <translation>a file of %1 bytes, larger than any lock file</translation>
    </message>
    <message>
        <source>内容不是进程号</source>
        <translation>its content names no process</translation>
    </message>
    <message>
        <source>串口 %1 打不开：锁文件 %2 不是锁文件（%3）：请删除它（%4）后重试。</source>
        <translation>port %1 cannot be opened: the lock file %2 is not a lock file (%3): remove it (%4) and try again.</translation>
    </message>
    <message>
        <source>串口 %1 打不开：锁文件 %2 是残留的（记录的进程 %3 已不在运行，没有正在运行的程序占用该串口）%4。请删除该文件（%5）后重新打开串口。</source>
        <translation>port %1 cannot be opened: the lock file %2 is stale (the process %3 it names no longer runs, no running program holds the port)%4. Remove the file (%5) and open the port again.</translation>
    </message>
    <message>
        <source>，而当前用户无权删除它</source>
        <translation>, and this user may not remove it</translation>
    </message>
</context>
<context>
    <name>CPortName</name>
    <message>
        <source>串口名“%1”的开头或结尾有空格：请去掉空格后重试。</source>
        <translation>port name &quot;%1&quot; begins or ends with a blank: remove it and try again.</translation>
    </message>
    <message>
        <source>串口名是空的：应为 COM 名、设备路径或 URL。</source>
        <translation>the port name is empty: give a COM name, a device path or a URL.</translation>
    </message>
    <message>
        <source>串口名“%1”无效：以 COM 开头的串口名应为 COM%2～COM%3，数字不带前导零，后面不能再有别的字符。</source>
        <translation>port &quot;%1&quot; is not valid: a name that begins with COM must be COM%2 to COM%3, with no leading zero and nothing after the number.</translation>
    </message>
    <message>
        <source>端口目录中的“%1”不会被使用：%2</source>
        <translation>&quot;%1&quot; in the port folder is not used: %2</translation>
    </message>
    <message>
        <source>端口目录中的“%1”不会被使用：链接名要写作 %2。</source>
        <translation>&quot;%1&quot; in the port folder is not used: name the link %2.</translation>
    </message>
</context>
<context>
    <name>CShownName</name>
    <message>
        <source>…（共 %1 个字符）</source>
        <translation>… (%1 characters in all)</translation>
    </message>
</context>
<context>
    <name>CSystemError</name>
    <message>
        <source>没有访问权限</source>
        <translation>access denied</translation>
    </message>
    <message>
        <source>设备正忙，已被其他程序占用</source>
        <translation>the device is busy: another program holds it</translation>
    </message>
    <message>
        <source>输入/输出错误：设备没有响应，或已断开</source>
        <translation>input/output error: the device does not answer or is gone</translation>
    </message>
    <message>
        <source>设备文件不存在</source>
        <translation>the device file does not exist</translation>
    </message>
    <message>
        <source>没有这个设备：驱动程序找不到它</source>
        <translation>no such device: its driver does not find it</translation>
    </message>
    <message>
        <source>设备没有连接：它后面没有硬件</source>
        <translation>the device is not connected: no hardware stands behind it</translation>
    </message>
    <message>
        <source>不允许这样操作</source>
        <translation>operation not permitted</translation>
    </message>
    <message>
        <source>文件太大，超出了允许的大小</source>
        <translation>the file is too large: it is beyond the size allowed</translation>
    </message>
    <message>
        <source>磁盘已满，没有剩余空间</source>
        <translation>the disk is full: no space is left</translation>
    </message>
    <message>
        <source>超出了这个用户的磁盘配额</source>
        <translation>this user&apos;s disk quota is used up</translation>
    </message>
    <message>
        <source>文件系统是只读的</source>
        <translation>the file system is read-only</translation>
    </message>
    <message>
        <source>打开的文件太多：已到本进程可同时打开的文件数上限 %1（ulimit -n）</source>
        <translation>too many open files: this process is at its limit of %1 open files (ulimit -n)</translation>
    </message>
    <message>
        <source>整个系统打开的文件太多</source>
        <translation>too many files are open in the whole system</translation>
    </message>
    <message>
        <source>%1（%2）</source>
        <translation>%1 (%2)</translation>
    </message>
</context>
</TS>
