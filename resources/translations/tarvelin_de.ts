<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>Diagnosis</name>
    <message>
        <source>the server</source>
        <extracomment>Where the figures end, after &quot;reaches&quot;/&quot;carries on to&quot;: the server, the last hop polled, or the end of the route</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the last hop polled (hop %s)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the end of the route</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the game server itself (hop %s)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>hop %s (the link from this computer to hop %s)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>hop %s (the link from hop %s to hop %s)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>, in %s</source>
        <extracomment>After where the trouble begins: the network of that hop</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>, in your home network</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>, in your provider&apos;s network%s</source>
        <extracomment>%s: the provider&apos;s network in brackets, &quot; (AS 64500 EXAMPLE-NET)&quot;, or nothing</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%s, beyond your provider&apos;s network%s</source>
        <extracomment>First %s: the hop&apos;s own network (&quot;, in AS 64510 TRANSIT-NET&quot;) or nothing; then the provider&apos;s network in brackets or nothing</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%s, beyond your home network</source>
        <extracomment>%s: the hop&apos;s own network (&quot;, in AS 64510 TRANSIT-NET&quot;) or nothing</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Check the Wi-Fi, the cables and the router before writing to anyone.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Send this report to your provider.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Send this report to your provider all the same: it can pass it on to %s.</source>
        <extracomment>%s: the network the trouble begins in, &quot;AS 64510 TRANSIT-NET&quot;</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Send this report to your provider all the same: it can pass it on to the network concerned.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tell the game&apos;s support.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Send this report to your provider: it can pass it on if the trouble lies beyond its network.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The loss that reaches %s begins at %s%s</source>
        <extracomment>%s: where the figures end (&quot;the server&quot;), where it begins (&quot;hop 4 (the link from hop 3 to hop 4)&quot;), whose network that is (&quot;, in your provider&apos;s network&quot;) or nothing</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The delay that reaches %s begins at %s%s</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The loss and delay that reach %s begin at %s%s</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The loss that reaches %s shows from hop %s on, the first hop that answered the test, so it may begin anywhere before it, your home network included</source>
        <extracomment>%s: where the figures end (&quot;the server&quot;), then the hop&apos;s number</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The delay that reaches %s shows from hop %s on, the first hop that answered the test, so it may begin anywhere before it, your home network included</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The loss and delay that reach %s show from hop %s on, the first hop that answered the test, so they may begin anywhere before it, your home network included</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>; the loss begins at %s%s</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>; the delay begins at %s%s</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The figures cannot tell where the trouble begins: no hop of the route answered the echoes.  Run the Link Test again later.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The figures cannot tell where the trouble begins: the end of the route was sent too few echoes (fewer than %s).  Run the Link Test again later.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The figures cannot tell where the trouble begins: the route changed during the test (hop %s and hop %s have the same address).  Run the Link Test again later.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No loss or delay carries on to %s.</source>
        <extracomment>%s: where the figures end (&quot;the server&quot;, &quot;the last hop polled (hop 7)&quot;)</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>  The hops that lose or delay echoes only answer tests slowly, which is no fault on the path.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>  If the game still lags, run the Link Test again later.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>.  Check the Wi-Fi, the cables and the router first; if they are fine, send this report to your provider.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>.  </source>
        <extracomment>Ends the finding&apos;s first sentence; the advice follows</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no trouble</source>
        <extracomment>A hop&apos;s finding in the results dialog&apos;s column</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>loss shows from here</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>delay shows from here</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>loss and delay show from here</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>loss begins here</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>delay begins here</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>loss and delay begin here</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>carries the loss on</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>carries the delay on</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>carries the loss and delay on</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>only answers tests slowly</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>answers no tests</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no answer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>too few echoes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>cannot tell</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>LinkFigures</name>
    <message>
        <source>%s ms average</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%s % lost</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>none of %s echoes answered</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%s ms worst</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>jitter %s ms</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>bad in %s of %s seconds (%s %)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the time (%s)</source>
        <extracomment>One cause of a poor grade, with its figure (&quot;480 ms average&quot;)</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the loss (%s)</source>
        <extracomment>One cause of a poor grade, with its figure (&quot;12 % lost&quot;)</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%s and %s</source>
        <extracomment>Both causes of a poor grade: the time&apos;s, then the loss&apos;s</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>What made it %s: %s.</source>
        <extracomment>Under the verdict of a poor grade: the rating&apos;s name, then its causes</extracomment>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>LinkOpener</name>
    <message>
        <source>No mail program could be started for the address.  Write to %1 from your own mail program.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No web browser could be started for the link.  Open %1 in your browser yourself.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>MessageText</name>
    <message>
        <source>%s is a private address of a home or company network; no WHOIS server knows its owner, so none was asked.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%s is in the range providers share among their customers (carrier-grade NAT): it belongs to your provider&apos;s network; no WHOIS server knows its owner, so none was asked.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%s is a link-local address, valid only on its own network link; no WHOIS server knows its owner, so none was asked.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%s is this computer&apos;s own (loopback) address; no WHOIS server knows its owner, so none was asked.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%s is no address of a host on the Internet; no WHOIS server knows its owner, so none was asked.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>NetworkOwner</name>
    <message>
        <source>Network: %s</source>
        <extracomment>Above a WHOIS reply: the network of the row&apos;s address, &quot;AS 64500 EXAMPLE-NET&quot;</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>, also announced by AS %s</source>
        <extracomment>%s: AS numbers, &quot;64501, 64502&quot;</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>unknown</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Prefix: %s</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>, country %s</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Found in the offline database</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Found through DNS</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>QLineEdit</name>
    <message>
        <source>&amp;Undo</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Redo</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cu&amp;t</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Copy</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Paste</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select All</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>QPlatformTheme</name>
    <message>
        <source>OK</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Yes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;No</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>QWidgetTextControl</name>
    <message>
        <source>&amp;Copy</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select All</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>RatingNames</name>
    <message>
        <source>unreachable (no reply)</source>
        <extracomment>The rating of a link without reply: reads in &quot;Link to %s is %s.&quot; and as a cell</extracomment>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>StringTable</name>
    <message>
        <source>Host Name</source>
        <extracomment>A column title of the results list</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>IP Address</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Hop</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ping Time</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ping Avg</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>% Loss</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pkts r/s</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ping best/worst</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Jitter</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Network</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>excellent~</source>
        <extracomment>A rating: the name before the &quot;~&quot; (it reads in &quot;Link to %s is %s.&quot; and as a cell), then the remark after it (none today). Keep the &quot;~&quot;.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>good~</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>average~</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>below average~</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>poor~</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>very poor~</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>extremely poor~</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>
There are many reasons for a poor connection, ranging from an older modem to possible bottlenecks occurring on the internet.  Would you like Tarvelin to perform extended diagnostics to try to identify potential problems with the network?</source>
        <extracomment>In the box after a poor grade, under the verdict: the question whose Yes starts the extended diagnostics. Starts with a line break.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Buffer too small</source>
        <extracomment>An outcome of a probe, in the status line</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Destination network unreachable</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Destination host unreachable</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Destination prot unreachable</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Destination port unreachable</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Packet too big</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Request timed out</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Bad request</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Bad route</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>TTL Expired in transit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>TTL Expired during reassembly</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Bad destination</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Maximum hops exceeded</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>DNS lookup failed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Traceroute aborted</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ICMP general failure</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Test your link to MF</source>
        <extracomment>Tooltip of the Link Test button; MF is the game, Myrefall</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Domain name lookup</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Information about host</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Send an echo request</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Trace route to host</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Repeatedly poll listed hosts</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Myrefall Trace Utility</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tarvelin started.  Press &quot;Link Test&quot; to begin.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>* Unknown Host *</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pinging ...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ping Success</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ping error</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Traceroute failed...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Performing traceroute ...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Traceroute successful</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Aborting Traceroute, standby ...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Performing DNS lookup ...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>DNS lookup successful</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Getting information on %s ...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Query successful</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Continuous ping halted</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pinging %s...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Link to %s is %s.  </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Link Test Results</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Link Test stopped</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Link Test stopped: the traceroute did not end in time.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Link Test stopped: polling did not end in time.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Link Test stopped after an internal error.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stop the running Link Test</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The Link Test could not reach %s: the server name was not found.

Check that this computer is connected to the Internet and that the server name is spelled correctly.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The Link Test could not test %s: this computer does not allow Tarvelin to send echo requests (ping).

Ask the administrator of this computer to include your group in the system&apos;s net.ipv4.ping_group_range setting (sysctl), then try again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The Link Test could not reach %s: it did not answer (%s).

Check that this computer is connected to the Internet, that the server name is right and that the server is up. A firewall may also block echo requests (ping).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Extended Link Diagnostics Results</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Communicating with the following hosts along the route to %s yielded results that were below average or worse.  Right-click any host in the list to get more information about it.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>You may also have been given an unsatisfactory rating because %d hosts were used to route the information to the destination.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Remove from History</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Poll...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Stop Polling...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Who is %s ?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show &amp;timeline</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copy for &amp;sharing</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Extended Information</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Link Diagnostics Report</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Copy to Clipboard</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Close</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>About Tarvelin</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tarvelin   Ver. %s</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ping/Traceroute Options</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Toolbar</name>
    <message>
        <source>Link test</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Link
test</source>
        <comment>tile</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Trace route</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Trace
route</source>
        <comment>tile</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ping</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ping</source>
        <comment>tile</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Whois</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Whois</source>
        <comment>tile</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Poll</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Poll</source>
        <comment>tile</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stop Test</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stop
Test</source>
        <comment>tile</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Abort Trace</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Abort
Trace</source>
        <comment>tile</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>DNS</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>DNS</source>
        <comment>tile</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stop Poll</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stop
Poll</source>
        <comment>tile</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>HomePage</source>
        <extracomment>The web-site button&apos;s picture, under the game&apos;s name: the game&apos;s web site</extracomment>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Whois</name>
    <message>
        <source>Who is failed: %s has no host name to ask about</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Who is failed: &quot;%s&quot; has no dot, so it names no domain</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Who is failed: the host name holds characters that cannot be sent</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Who is failed: the WHOIS server %s could not be found</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Who is failed: no network socket could be made (%s)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Who is failed: the WHOIS server %s refused the connection (port %s)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Who is failed: the WHOIS server %s did not answer the connection within %s seconds</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Who is failed: no connection to the WHOIS server %s (%s)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Who is failed: the query could not be sent to %s (%s)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Who is failed: no reply from %s within %s seconds</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Who is failed: the connection to %s broke off (%s)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Who is cancelled</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Who is failed</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>tarvelin::AboutBox</name>
    <message>
        <source>Written by the Tarvelin developers</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tarvelin is free for every Myrefall player to use and to pass on whole. It may not be sold.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OK</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>tarvelin::CommandBar</name>
    <message>
        <source>Toolbar</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Host</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Host name or address to test</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>tarvelin::MainWindow</name>
    <message>
        <source>Results</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>E&amp;xit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Edit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Copy</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;View</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Timeline...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Options</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Advanced</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Settings...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;About</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Status line</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Link Test progress</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>tarvelin::OptionsDialog</name>
    <message>
        <source>Operation Timeout (ms)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Continuous ping delay (ms)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The pause after each polled host. Whatever it says, polling sends no host more than ten echoes a second.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ping buffer (in bytes)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ping TTL</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Traceroute ping retries</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Traceroute max hops</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reverse DNS Lookups</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Skip first hop of Traceroute</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Automatic</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>IPv4 only</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>IPv6 only</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Addresses</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ICMP echo</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>UDP port</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>TCP port</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ICMP echo, as ping does; or a UDP datagram or a TCP connection to the port the game uses, for networks that treat echoes apart</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Probe &amp;with</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>P&amp;ort</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Quick</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>30 s</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>2 min</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>5 min</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>How long the Link Test&apos;s basic test runs: quick (thirty echoes), or ten echoes a second for 30 seconds, 2 or 5 minutes, which shows lag that comes and goes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Link Test</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OK</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A UDP or TCP probe needs the port the game uses: a number from 1 to 65535.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 takes a number from %2 to %3.</source>
        <extracomment>%1: the field&apos;s label, &quot;Ping TTL&quot;; %2 and %3: the smallest and the largest number</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>  The first hop is skipped, so a trace starts at hop %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>  No echo can carry more than %1 bytes.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>tarvelin::ResultsDialog</name>
    <message>
        <source>The report is still useful to your provider: it shows that the route up to the game server is clear.  The game&apos;s support is reached through its web site, %1 (the button beside the host box).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The report is still useful to your provider, which can pass it on to the network concerned.  If the game still lags, the game&apos;s support is reached through its web site, %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Domain</source>
        <extracomment>Columns of the weak hosts&apos; list</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>IP Address</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rating</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Finding</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;View Report</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;E-Mail Report</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>to your provider (no address found: the mail program asks for it)</source>
        <extracomment>Beside E-Mail Report: whom the report goes to</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>to %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Opens the report in your mail program, %1</source>
        <extracomment>%1: whom it goes to, &quot;to support@provider.example&quot;</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OK</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No mail program could be started for the report.  Use &quot;View Report&quot; and copy the report to the clipboard to send it yourself.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>tarvelin::TimelineChart</name>
    <message>
        <source>Timeline chart</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No polled host yet: poll the list to fill the timeline.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>lane = %1</source>
        <extracomment>Under the lanes of the whole route: the height of one lane</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>fastest to slowest answer</source>
        <extracomment>The saved chart&apos;s legend</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>average</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>lost echoes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> (%1 to %2)</source>
        <extracomment>Hover text: the fastest and the slowest answer</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 of %2 lost</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>tarvelin::TimelineWindow</name>
    <message>
        <source>Timeline</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Host</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Time range</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Last minute</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Last 10 minutes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Last hour</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>All</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save &amp;PNG...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Export &amp;CSV...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Host:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Range:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Close</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Close the timeline (Esc, Ctrl+W)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Whole route</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Round-trip times of %1, %2 to %3 (%4)</source>
        <extracomment>The saved chart&apos;s caption: the host, the range&apos;s start, its end, the offset from UTC</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not write %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save timeline as PNG</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PNG images (*.png)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Export timeline samples</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CSV files (*.csv)</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
