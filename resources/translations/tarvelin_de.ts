<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>DesktopNotifier</name>
    <message>
        <source>%1 (%2)</source>
        <translation>%1 (%2)</translation>
    </message>
    <message>
        <source>%1 answers again within %2 ms</source>
        <translation>%1 antwortet wieder innerhalb von %2 ms</translation>
    </message>
    <message>
        <source>%1 answers again</source>
        <translation>%1 antwortet wieder</translation>
    </message>
    <message>
        <source>%1 is losing probes: %2 in a row</source>
        <translation>%1 verliert Tests: %2 in Folge</translation>
    </message>
    <message>
        <source>%1 answers late: %2 probes in a row at %3 ms or later (up to %4 ms)</source>
        <translation>%1 antwortet spät: %2 Tests in Folge nach %3 ms oder später (bis %4 ms)</translation>
    </message>
    <message>
        <source>%1 is losing probes or answering late: %2 in a row (%3 lost, answers up to %4 ms)</source>
        <translation>%1 verliert Tests oder antwortet spät: %2 in Folge (%3 verloren, Antworten bis %4 ms)</translation>
    </message>
    <message>
        <source>%1 loses few probes again: %2 of the last %3</source>
        <translation>%1 verliert wieder wenige Tests: %2 der letzten %3</translation>
    </message>
    <message>
        <source>%1 is losing %2 % of its probes: %3 of the last %4</source>
        <translation>%1 verliert %2 % seiner Tests: %3 der letzten %4</translation>
    </message>
</context>
<context>
    <name>Diagnosis</name>
    <message>
        <source>the server</source>
        <extracomment>Where the figures end, after &quot;reaches&quot;/&quot;carries on to&quot;: the server, the last hop polled, or the end of the route</extracomment>
        <translation>zum Server</translation>
    </message>
    <message>
        <source>the last hop polled (hop %s)</source>
        <translation>zum letzten abgefragten Hop (Hop %s)</translation>
    </message>
    <message>
        <source>the end of the route</source>
        <translation>zum Ende der Route</translation>
    </message>
    <message>
        <source>the game server itself (hop %s)</source>
        <translation>beim Spielserver selbst (Hop %s)</translation>
    </message>
    <message>
        <source>hop %s (the link from this computer to hop %s)</source>
        <translation>bei Hop %s (auf der Strecke von diesem Computer zu Hop %s)</translation>
    </message>
    <message>
        <source>hop %s (the link from hop %s to hop %s)</source>
        <translation>bei Hop %s (auf der Strecke von Hop %s zu Hop %s)</translation>
    </message>
    <message>
        <source>, in %s</source>
        <extracomment>After where the trouble begins: the network of that hop</extracomment>
        <translation>, im Netz %s</translation>
    </message>
    <message>
        <source>, in your home network</source>
        <translation>, in Ihrem Heimnetz</translation>
    </message>
    <message>
        <source>, in your provider&apos;s network%s</source>
        <extracomment>%s: the provider&apos;s network in brackets, &quot; (AS 64500 EXAMPLE-NET)&quot;, or nothing</extracomment>
        <translation>, im Netz Ihres Providers%s</translation>
    </message>
    <message>
        <source>%s, beyond your provider&apos;s network%s</source>
        <extracomment>First %s: the hop&apos;s own network (&quot;, in AS 64510 TRANSIT-NET&quot;) or nothing; then the provider&apos;s network in brackets or nothing</extracomment>
        <translation>%s, hinter dem Netz Ihres Providers%s</translation>
    </message>
    <message>
        <source>%s, beyond your home network</source>
        <extracomment>%s: the hop&apos;s own network (&quot;, in AS 64510 TRANSIT-NET&quot;) or nothing</extracomment>
        <translation>%s, hinter Ihrem Heimnetz</translation>
    </message>
    <message>
        <source>Check the Wi-Fi, the cables and the router before writing to anyone.</source>
        <translation>Prüfen Sie WLAN, Kabel und Router, bevor Sie jemandem schreiben.</translation>
    </message>
    <message>
        <source>Send this report to your provider.</source>
        <translation>Senden Sie diesen Bericht an Ihren Provider.</translation>
    </message>
    <message>
        <source>Send this report to your provider all the same: it can pass it on to %s.</source>
        <extracomment>%s: the network the trouble begins in, &quot;AS 64510 TRANSIT-NET&quot;</extracomment>
        <translation>Senden Sie diesen Bericht trotzdem an Ihren Provider: Er kann ihn an %s weitergeben.</translation>
    </message>
    <message>
        <source>Send this report to your provider all the same: it can pass it on to the network concerned.</source>
        <translation>Senden Sie diesen Bericht trotzdem an Ihren Provider: Er kann ihn an das betroffene Netz weitergeben.</translation>
    </message>
    <message>
        <source>Tell the game&apos;s support.</source>
        <translation>Wenden Sie sich an den Support des Spiels.</translation>
    </message>
    <message>
        <source>Send this report to your provider: it can pass it on if the trouble lies beyond its network.</source>
        <translation>Senden Sie diesen Bericht an Ihren Provider: Er kann ihn weitergeben, falls das Problem hinter seinem Netz liegt.</translation>
    </message>
    <message>
        <source>The loss that reaches %s begins at %s%s</source>
        <extracomment>%s: where the figures end (&quot;the server&quot;), where it begins (&quot;hop 4 (the link from hop 3 to hop 4)&quot;), whose network that is (&quot;, in your provider&apos;s network&quot;) or nothing</extracomment>
        <translation>Der Verlust, der bis %s reicht, beginnt %s%s</translation>
    </message>
    <message>
        <source>The delay that reaches %s begins at %s%s</source>
        <translation>Die Verzögerung, die bis %s reicht, beginnt %s%s</translation>
    </message>
    <message>
        <source>The loss and delay that reach %s begin at %s%s</source>
        <translation>Verlust und Verzögerung, die bis %s reichen, beginnen %s%s</translation>
    </message>
    <message>
        <source>The loss that reaches %s shows from hop %s on, the first hop that answered the test, so it may begin anywhere before it, your home network included</source>
        <extracomment>%s: where the figures end (&quot;the server&quot;), then the hop&apos;s number</extracomment>
        <translation>Der Verlust, der bis %s reicht, zeigt sich ab Hop %s, dem ersten Hop, der auf den Test antwortete; er kann also überall davor beginnen, Ihr Heimnetz eingeschlossen</translation>
    </message>
    <message>
        <source>The delay that reaches %s shows from hop %s on, the first hop that answered the test, so it may begin anywhere before it, your home network included</source>
        <translation>Die Verzögerung, die bis %s reicht, zeigt sich ab Hop %s, dem ersten Hop, der auf den Test antwortete; sie kann also überall davor beginnen, Ihr Heimnetz eingeschlossen</translation>
    </message>
    <message>
        <source>The loss and delay that reach %s show from hop %s on, the first hop that answered the test, so they may begin anywhere before it, your home network included</source>
        <translation>Verlust und Verzögerung, die bis %s reichen, zeigen sich ab Hop %s, dem ersten Hop, der auf den Test antwortete; sie können also überall davor beginnen, Ihr Heimnetz eingeschlossen</translation>
    </message>
    <message>
        <source>; the loss begins at %s%s</source>
        <translation>; der Verlust beginnt %s%s</translation>
    </message>
    <message>
        <source>; the delay begins at %s%s</source>
        <translation>; die Verzögerung beginnt %s%s</translation>
    </message>
    <message>
        <source>The figures cannot tell where the trouble begins: no hop of the route answered the echoes.  Run the Link Test again later.</source>
        <translation>Die Messwerte zeigen nicht, wo das Problem beginnt: Kein Hop der Route hat auf die Echos geantwortet.  Führen Sie den Verbindungstest später erneut aus.</translation>
    </message>
    <message>
        <source>The figures cannot tell where the trouble begins: the end of the route was sent too few echoes (fewer than %s).  Run the Link Test again later.</source>
        <translation>Die Messwerte zeigen nicht, wo das Problem beginnt: Ans Ende der Route gingen zu wenige Echos (weniger als %s).  Führen Sie den Verbindungstest später erneut aus.</translation>
    </message>
    <message>
        <source>The figures cannot tell where the trouble begins: the route changed during the test (hop %s and hop %s have the same address).  Run the Link Test again later.</source>
        <translation>Die Messwerte zeigen nicht, wo das Problem beginnt: Die Route hat sich während des Tests geändert (Hop %s und Hop %s haben dieselbe Adresse).  Führen Sie den Verbindungstest später erneut aus.</translation>
    </message>
    <message>
        <source>No loss or delay carries on to %s.</source>
        <extracomment>%s: where the figures end (&quot;the server&quot;, &quot;the last hop polled (hop 7)&quot;)</extracomment>
        <translation>Weder Verlust noch Verzögerung reichen bis %s.</translation>
    </message>
    <message>
        <source>  The hops that lose or delay echoes only answer tests slowly, which is no fault on the path.</source>
        <translation>  Die Hops, die Echos verlieren oder verzögern, beantworten Tests nur langsam; das ist kein Fehler auf der Strecke.</translation>
    </message>
    <message>
        <source>  If the game still lags, run the Link Test again later.</source>
        <translation>  Wenn das Spiel weiter ruckelt, führen Sie den Verbindungstest später erneut aus.</translation>
    </message>
    <message>
        <source>.  Check the Wi-Fi, the cables and the router first; if they are fine, send this report to your provider.</source>
        <translation>.  Prüfen Sie zuerst WLAN, Kabel und Router; sind sie in Ordnung, senden Sie diesen Bericht an Ihren Provider.</translation>
    </message>
    <message>
        <source>no trouble</source>
        <extracomment>A hop&apos;s finding in the results dialog&apos;s column</extracomment>
        <translation>kein Problem</translation>
    </message>
    <message>
        <source>loss shows from here</source>
        <translation>Verlust zeigt sich ab hier</translation>
    </message>
    <message>
        <source>delay shows from here</source>
        <translation>Verzögerung zeigt sich ab hier</translation>
    </message>
    <message>
        <source>loss and delay show from here</source>
        <translation>Verlust und Verzögerung zeigen sich ab hier</translation>
    </message>
    <message>
        <source>loss begins here</source>
        <translation>Verlust beginnt hier</translation>
    </message>
    <message>
        <source>delay begins here</source>
        <translation>Verzögerung beginnt hier</translation>
    </message>
    <message>
        <source>loss and delay begin here</source>
        <translation>Verlust und Verzögerung beginnen hier</translation>
    </message>
    <message>
        <source>carries the loss on</source>
        <translation>trägt den Verlust weiter</translation>
    </message>
    <message>
        <source>carries the delay on</source>
        <translation>trägt die Verzögerung weiter</translation>
    </message>
    <message>
        <source>carries the loss and delay on</source>
        <translation>trägt Verlust und Verzögerung weiter</translation>
    </message>
    <message>
        <source>only answers tests slowly</source>
        <translation>beantwortet Tests nur langsam</translation>
    </message>
    <message>
        <source>answers no tests</source>
        <translation>beantwortet keine Tests</translation>
    </message>
    <message>
        <source>no answer</source>
        <translation>keine Antwort</translation>
    </message>
    <message>
        <source>too few echoes</source>
        <translation>zu wenige Echos</translation>
    </message>
    <message>
        <source>cannot tell</source>
        <translation>nicht bestimmbar</translation>
    </message>
</context>
<context>
    <name>LinkFigures</name>
    <message>
        <source>%s ms average</source>
        <translation>%s ms im Mittel</translation>
    </message>
    <message>
        <source>%s % lost</source>
        <translation>%s % verloren</translation>
    </message>
    <message>
        <source>none of %s echoes answered</source>
        <translation>keines von %s Echos beantwortet</translation>
    </message>
    <message>
        <source>%s ms worst</source>
        <translation>höchstens %s ms</translation>
    </message>
    <message>
        <source>jitter %s ms</source>
        <translation>Jitter %s ms</translation>
    </message>
    <message>
        <source>bad in %s of %s seconds (%s %)</source>
        <translation>schlecht in %s von %s Sekunden (%s %)</translation>
    </message>
    <message>
        <source>the time (%s)</source>
        <extracomment>One cause of a poor grade, with its figure (&quot;480 ms average&quot;)</extracomment>
        <translation>die Zeit (%s)</translation>
    </message>
    <message>
        <source>the loss (%s)</source>
        <extracomment>One cause of a poor grade, with its figure (&quot;12 % lost&quot;)</extracomment>
        <translation>der Verlust (%s)</translation>
    </message>
    <message>
        <source>%s and %s</source>
        <extracomment>Both causes of a poor grade: the time&apos;s, then the loss&apos;s</extracomment>
        <translation>%s und %s</translation>
    </message>
    <message>
        <source>What made it %s: %s.</source>
        <extracomment>Under the verdict of a poor grade: the rating&apos;s name, then its causes</extracomment>
        <translation>Ausschlaggebend für „%s“: %s.</translation>
    </message>
</context>
<context>
    <name>LinkOpener</name>
    <message>
        <source>No mail program could be started for the address.  Write to %1 from your own mail program.</source>
        <translation>Für die Adresse konnte kein E-Mail-Programm gestartet werden.  Schreiben Sie aus Ihrem eigenen E-Mail-Programm an %1.</translation>
    </message>
    <message>
        <source>No web browser could be started for the link.  Open %1 in your browser yourself.</source>
        <translation>Für den Link konnte kein Webbrowser gestartet werden.  Öffnen Sie %1 selbst in Ihrem Browser.</translation>
    </message>
</context>
<context>
    <name>MessageText</name>
    <message>
        <source>%s is a private address of a home or company network; no WHOIS server knows its owner, so none was asked.</source>
        <translation>%s ist eine private Adresse eines Heim- oder Firmennetzes; kein WHOIS-Server kennt ihren Inhaber, daher wurde keiner gefragt.</translation>
    </message>
    <message>
        <source>%s is in the range providers share among their customers (carrier-grade NAT): it belongs to your provider&apos;s network; no WHOIS server knows its owner, so none was asked.</source>
        <translation>%s liegt in dem Bereich, den Provider unter ihren Kunden aufteilen (Carrier-Grade-NAT): Sie gehört zum Netz Ihres Providers; kein WHOIS-Server kennt ihren Inhaber, daher wurde keiner gefragt.</translation>
    </message>
    <message>
        <source>%s is a link-local address, valid only on its own network link; no WHOIS server knows its owner, so none was asked.</source>
        <translation>%s ist eine Link-Local-Adresse, die nur in ihrem eigenen Netzsegment gilt; kein WHOIS-Server kennt ihren Inhaber, daher wurde keiner gefragt.</translation>
    </message>
    <message>
        <source>%s is this computer&apos;s own (loopback) address; no WHOIS server knows its owner, so none was asked.</source>
        <translation>%s ist die eigene Adresse dieses Computers (Loopback); kein WHOIS-Server kennt ihren Inhaber, daher wurde keiner gefragt.</translation>
    </message>
    <message>
        <source>%s is no address of a host on the Internet; no WHOIS server knows its owner, so none was asked.</source>
        <translation>%s ist keine Adresse eines Hosts im Internet; kein WHOIS-Server kennt ihren Inhaber, daher wurde keiner gefragt.</translation>
    </message>
</context>
<context>
    <name>NetworkOwner</name>
    <message>
        <source>Network: %s</source>
        <extracomment>Above a WHOIS reply: the network of the row&apos;s address, &quot;AS 64500 EXAMPLE-NET&quot;</extracomment>
        <translation>Netz: %s</translation>
    </message>
    <message>
        <source>, also announced by AS %s</source>
        <extracomment>%s: AS numbers, &quot;64501, 64502&quot;</extracomment>
        <translation>, auch angekündigt von AS %s</translation>
    </message>
    <message>
        <source>unknown</source>
        <translation>unbekannt</translation>
    </message>
    <message>
        <source>Prefix: %s</source>
        <translation>Präfix: %s</translation>
    </message>
    <message>
        <source>, country %s</source>
        <translation>, Land %s</translation>
    </message>
    <message>
        <source>Found in the offline database</source>
        <translation>In der Offline-Datenbank gefunden</translation>
    </message>
    <message>
        <source>Found through DNS</source>
        <translation>Über DNS gefunden</translation>
    </message>
</context>
<context>
    <name>QLineEdit</name>
    <message>
        <source>&amp;Undo</source>
        <translation>&amp;Rückgängig</translation>
    </message>
    <message>
        <source>&amp;Redo</source>
        <translation>Wieder&amp;herstellen</translation>
    </message>
    <message>
        <source>Cu&amp;t</source>
        <translation>&amp;Ausschneiden</translation>
    </message>
    <message>
        <source>&amp;Copy</source>
        <translation>&amp;Kopieren</translation>
    </message>
    <message>
        <source>&amp;Paste</source>
        <translation>Einf&amp;ügen</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Löschen</translation>
    </message>
    <message>
        <source>Select All</source>
        <translation>Alles auswählen</translation>
    </message>
</context>
<context>
    <name>QPlatformTheme</name>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>&amp;Yes</source>
        <translation>&amp;Ja</translation>
    </message>
    <message>
        <source>&amp;No</source>
        <translation>&amp;Nein</translation>
    </message>
</context>
<context>
    <name>QWidgetTextControl</name>
    <message>
        <source>&amp;Copy</source>
        <translation>&amp;Kopieren</translation>
    </message>
    <message>
        <source>Select All</source>
        <translation>Alles auswählen</translation>
    </message>
</context>
<context>
    <name>RatingNames</name>
    <message>
        <source>unreachable (no reply)</source>
        <extracomment>The rating of a link without reply: reads in &quot;Link to %s is %s.&quot; and as a cell</extracomment>
        <translation>nicht erreichbar (keine Antwort)</translation>
    </message>
</context>
<context>
    <name>StringTable</name>
    <message>
        <source>Host Name</source>
        <extracomment>A column title of the results list</extracomment>
        <translation>Hostname</translation>
    </message>
    <message>
        <source>IP Address</source>
        <translation>IP-Adresse</translation>
    </message>
    <message>
        <source>Hop</source>
        <translation>Hop</translation>
    </message>
    <message>
        <source>Ping Time</source>
        <translation>Ping-Zeit</translation>
    </message>
    <message>
        <source>Ping Avg</source>
        <translation>Ping Ø</translation>
    </message>
    <message>
        <source>% Loss</source>
        <translation>% Verlust</translation>
    </message>
    <message>
        <source>Pkts r/s</source>
        <translation>Pakete e/g</translation>
    </message>
    <message>
        <source>Ping best/worst</source>
        <translation>Ping min/max</translation>
    </message>
    <message>
        <source>Jitter</source>
        <translation>Jitter</translation>
    </message>
    <message>
        <source>Network</source>
        <translation>Netz</translation>
    </message>
    <message>
        <source>excellent~</source>
        <extracomment>A rating: the name before the &quot;~&quot; (it reads in &quot;Link to %s is %s.&quot; and as a cell), then the remark after it (none today). Keep the &quot;~&quot;.</extracomment>
        <translation>ausgezeichnet~</translation>
    </message>
    <message>
        <source>good~</source>
        <translation>gut~</translation>
    </message>
    <message>
        <source>average~</source>
        <translation>durchschnittlich~</translation>
    </message>
    <message>
        <source>below average~</source>
        <translation>unterdurchschnittlich~</translation>
    </message>
    <message>
        <source>poor~</source>
        <translation>schlecht~</translation>
    </message>
    <message>
        <source>very poor~</source>
        <translation>sehr schlecht~</translation>
    </message>
    <message>
        <source>extremely poor~</source>
        <translation>äußerst schlecht~</translation>
    </message>
    <message>
        <source>
There are many reasons for a poor connection, ranging from an older modem to possible bottlenecks occurring on the internet.  Would you like Tarvelin to perform extended diagnostics to try to identify potential problems with the network?</source>
        <extracomment>In the box after a poor grade, under the verdict: the question whose Yes starts the extended diagnostics. Starts with a line break.</extracomment>
        <translation>
Eine schlechte Verbindung kann viele Ursachen haben, von einem älteren Modem bis zu Engpässen im Internet.  Soll Tarvelin eine erweiterte Diagnose durchführen, um mögliche Probleme im Netz zu finden?</translation>
    </message>
    <message>
        <source>Buffer too small</source>
        <extracomment>An outcome of a probe, in the status line</extracomment>
        <translation>Puffer zu klein</translation>
    </message>
    <message>
        <source>Destination network unreachable</source>
        <translation>Zielnetz nicht erreichbar</translation>
    </message>
    <message>
        <source>Destination host unreachable</source>
        <translation>Zielhost nicht erreichbar</translation>
    </message>
    <message>
        <source>Destination prot unreachable</source>
        <translation>Zielprotokoll nicht erreichbar</translation>
    </message>
    <message>
        <source>Destination port unreachable</source>
        <translation>Zielport nicht erreichbar</translation>
    </message>
    <message>
        <source>Packet too big</source>
        <translation>Paket zu groß</translation>
    </message>
    <message>
        <source>Request timed out</source>
        <translation>Zeitüberschreitung der Anforderung</translation>
    </message>
    <message>
        <source>Bad request</source>
        <translation>Ungültige Anforderung</translation>
    </message>
    <message>
        <source>Bad route</source>
        <translation>Ungültige Route</translation>
    </message>
    <message>
        <source>TTL Expired in transit</source>
        <translation>TTL während der Übertragung abgelaufen</translation>
    </message>
    <message>
        <source>TTL Expired during reassembly</source>
        <translation>TTL beim Zusammensetzen abgelaufen</translation>
    </message>
    <message>
        <source>Bad destination</source>
        <translation>Ungültiges Ziel</translation>
    </message>
    <message>
        <source>Maximum hops exceeded</source>
        <translation>Maximale Anzahl Hops überschritten</translation>
    </message>
    <message>
        <source>DNS lookup failed</source>
        <translation>DNS-Abfrage fehlgeschlagen</translation>
    </message>
    <message>
        <source>Traceroute aborted</source>
        <translation>Traceroute abgebrochen</translation>
    </message>
    <message>
        <source>ICMP general failure</source>
        <translation>Allgemeiner ICMP-Fehler</translation>
    </message>
    <message>
        <source>Test your link to MF</source>
        <extracomment>Tooltip of the Link Test button; MF is the game, Myrefall</extracomment>
        <translation>Verbindung zu MF testen</translation>
    </message>
    <message>
        <source>Domain name lookup</source>
        <translation>Domainnamen auflösen</translation>
    </message>
    <message>
        <source>Information about host</source>
        <translation>Informationen über den Host</translation>
    </message>
    <message>
        <source>Send an echo request</source>
        <translation>Echoanfrage senden</translation>
    </message>
    <message>
        <source>Trace route to host</source>
        <translation>Route zum Host verfolgen</translation>
    </message>
    <message>
        <source>Repeatedly poll listed hosts</source>
        <translation>Aufgelistete Hosts fortlaufend anpingen</translation>
    </message>
    <message>
        <source>Myrefall Trace Utility</source>
        <translation>Myrefall Trace-Werkzeug</translation>
    </message>
    <message>
        <source>Tarvelin started.  Press &quot;Link Test&quot; to begin.</source>
        <translation>Tarvelin gestartet.  Zum Beginnen „Test“ drücken.</translation>
    </message>
    <message>
        <source>* Unknown Host *</source>
        <translation>* Unbekannter Host *</translation>
    </message>
    <message>
        <source>Pinging ...</source>
        <translation>Ping läuft ...</translation>
    </message>
    <message>
        <source>Ping Success</source>
        <translation>Ping erfolgreich</translation>
    </message>
    <message>
        <source>Ping error</source>
        <translation>Ping-Fehler</translation>
    </message>
    <message>
        <source>Traceroute failed...</source>
        <translation>Traceroute fehlgeschlagen...</translation>
    </message>
    <message>
        <source>Performing traceroute ...</source>
        <translation>Traceroute läuft ...</translation>
    </message>
    <message>
        <source>Traceroute successful</source>
        <translation>Traceroute erfolgreich</translation>
    </message>
    <message>
        <source>Aborting Traceroute, standby ...</source>
        <translation>Traceroute wird abgebrochen, bitte warten ...</translation>
    </message>
    <message>
        <source>Performing DNS lookup ...</source>
        <translation>DNS-Abfrage läuft ...</translation>
    </message>
    <message>
        <source>DNS lookup successful</source>
        <translation>DNS-Abfrage erfolgreich</translation>
    </message>
    <message>
        <source>Getting information on %s ...</source>
        <translation>Informationen zu %s werden abgerufen ...</translation>
    </message>
    <message>
        <source>Query successful</source>
        <translation>Abfrage erfolgreich</translation>
    </message>
    <message>
        <source>Continuous ping halted</source>
        <translation>Dauerping beendet</translation>
    </message>
    <message>
        <source>Pinging %s...</source>
        <translation>Ping an %s...</translation>
    </message>
    <message>
        <source>Link to %s is %s.  </source>
        <translation>Die Verbindung zu %s ist %s.  </translation>
    </message>
    <message>
        <source>Link Test Results</source>
        <translation>Ergebnis des Verbindungstests</translation>
    </message>
    <message>
        <source>Link Test stopped</source>
        <translation>Verbindungstest gestoppt</translation>
    </message>
    <message>
        <source>Link Test stopped: the traceroute did not end in time.</source>
        <translation>Verbindungstest gestoppt: Der Traceroute endete nicht rechtzeitig.</translation>
    </message>
    <message>
        <source>Link Test stopped: polling did not end in time.</source>
        <translation>Verbindungstest gestoppt: Der Dauerping endete nicht rechtzeitig.</translation>
    </message>
    <message>
        <source>Link Test stopped after an internal error.</source>
        <translation>Verbindungstest nach einem internen Fehler gestoppt.</translation>
    </message>
    <message>
        <source>Stop the running Link Test</source>
        <translation>Laufenden Verbindungstest stoppen</translation>
    </message>
    <message>
        <source>The Link Test could not reach %s: the server name was not found.

Check that this computer is connected to the Internet and that the server name is spelled correctly.</source>
        <translation>Der Verbindungstest konnte %s nicht erreichen: Der Servername wurde nicht gefunden.

Prüfen Sie, ob dieser Computer mit dem Internet verbunden und der Servername richtig geschrieben ist.</translation>
    </message>
    <message>
        <source>The Link Test could not test %s: this computer does not allow Tarvelin to send echo requests (ping).

Ask the administrator of this computer to include your group in the system&apos;s net.ipv4.ping_group_range setting (sysctl), then try again.</source>
        <translation>Der Verbindungstest konnte %s nicht testen: Dieser Computer erlaubt Tarvelin nicht, Echoanfragen (Ping) zu senden.

Bitten Sie den Administrator dieses Computers, Ihre Gruppe in die Systemeinstellung net.ipv4.ping_group_range (sysctl) aufzunehmen, und versuchen Sie es dann erneut.</translation>
    </message>
    <message>
        <source>The Link Test could not reach %s: it did not answer (%s).

Check that this computer is connected to the Internet, that the server name is right and that the server is up. A firewall may also block echo requests (ping).</source>
        <translation>Der Verbindungstest konnte %s nicht erreichen: Der Server antwortete nicht (%s).

Prüfen Sie, ob dieser Computer mit dem Internet verbunden ist, der Servername stimmt und der Server läuft. Auch eine Firewall kann Echoanfragen (Ping) blockieren.</translation>
    </message>
    <message>
        <source>Extended Link Diagnostics Results</source>
        <translation>Ergebnis der erweiterten Verbindungsdiagnose</translation>
    </message>
    <message>
        <source>Communicating with the following hosts along the route to %s yielded results that were below average or worse.  Right-click any host in the list to get more information about it.</source>
        <translation>Die folgenden Hosts auf der Route zu %s lieferten unterdurchschnittliche oder schlechtere Ergebnisse.  Klicken Sie mit der rechten Maustaste auf einen Host der Liste, um mehr über ihn zu erfahren.</translation>
    </message>
    <message>
        <source>You may also have been given an unsatisfactory rating because %d hosts were used to route the information to the destination.</source>
        <translation>Die unbefriedigende Bewertung kann auch daran liegen, dass %d Hosts die Daten zum Ziel weiterleiten mussten.</translation>
    </message>
    <message>
        <source>&amp;Remove from History</source>
        <translation>Aus dem &amp;Verlauf entfernen</translation>
    </message>
    <message>
        <source>&amp;Poll...</source>
        <translation>&amp;Dauerping...</translation>
    </message>
    <message>
        <source>&amp;Stop Polling...</source>
        <translation>Dauerping &amp;beenden...</translation>
    </message>
    <message>
        <source>&amp;Who is %s ?</source>
        <translation>&amp;Whois für %s</translation>
    </message>
    <message>
        <source>Show &amp;timeline</source>
        <translation>&amp;Zeitverlauf zeigen</translation>
    </message>
    <message>
        <source>Copy for &amp;sharing</source>
        <translation>Zum &amp;Teilen kopieren</translation>
    </message>
    <message>
        <source>Extended Information</source>
        <translation>Erweiterte Informationen</translation>
    </message>
    <message>
        <source>Link Diagnostics Report</source>
        <translation>Bericht der Verbindungsdiagnose</translation>
    </message>
    <message>
        <source>&amp;Copy to Clipboard</source>
        <translation>In die &amp;Zwischenablage kopieren</translation>
    </message>
    <message>
        <source>&amp;Close</source>
        <translation>&amp;Schließen</translation>
    </message>
    <message>
        <source>About Tarvelin</source>
        <translation>Über Tarvelin</translation>
    </message>
    <message>
        <source>Tarvelin   Ver. %s</source>
        <translation>Tarvelin   Version %s</translation>
    </message>
    <message>
        <source>Ping/Traceroute Options</source>
        <translation>Ping-/Traceroute-Optionen</translation>
    </message>
</context>
<context>
    <name>Toolbar</name>
    <message>
        <source>Link test</source>
        <translation>Verbindungstest</translation>
    </message>
    <message>
        <source>Link
test</source>
        <comment>tile</comment>
        <translation>Test</translation>
    </message>
    <message>
        <source>Trace route</source>
        <translation>Traceroute</translation>
    </message>
    <message>
        <source>Trace
route</source>
        <comment>tile</comment>
        <translation>Trace
route</translation>
    </message>
    <message>
        <source>Ping</source>
        <translation>Ping</translation>
    </message>
    <message>
        <source>Ping</source>
        <comment>tile</comment>
        <translation>Ping</translation>
    </message>
    <message>
        <source>Whois</source>
        <translation>Whois</translation>
    </message>
    <message>
        <source>Whois</source>
        <comment>tile</comment>
        <translation>Whois</translation>
    </message>
    <message>
        <source>Poll</source>
        <translation>Dauerping</translation>
    </message>
    <message>
        <source>Poll</source>
        <comment>tile</comment>
        <translation>Dauer-
ping</translation>
    </message>
    <message>
        <source>Stop Test</source>
        <translation>Test stoppen</translation>
    </message>
    <message>
        <source>Stop
Test</source>
        <comment>tile</comment>
        <translation>Test
Stopp</translation>
    </message>
    <message>
        <source>Abort Trace</source>
        <translation>Traceroute abbrechen</translation>
    </message>
    <message>
        <source>Abort
Trace</source>
        <comment>tile</comment>
        <translation>Trace
Stopp</translation>
    </message>
    <message>
        <source>DNS</source>
        <translation>DNS</translation>
    </message>
    <message>
        <source>DNS</source>
        <comment>tile</comment>
        <translation>DNS</translation>
    </message>
    <message>
        <source>Stop Poll</source>
        <translation>Dauerping stoppen</translation>
    </message>
    <message>
        <source>Stop
Poll</source>
        <comment>tile</comment>
        <translation>Ping
Stopp</translation>
    </message>
    <message>
        <source>HomePage</source>
        <extracomment>The web-site button&apos;s picture, under the game&apos;s name: the game&apos;s web site</extracomment>
        <translation>Homepage</translation>
    </message>
</context>
<context>
    <name>Whois</name>
    <message>
        <source>Who is failed: %s has no host name to ask about</source>
        <translation>Whois fehlgeschlagen: %s hat keinen Hostnamen, nach dem gefragt werden kann</translation>
    </message>
    <message>
        <source>Who is failed: &quot;%s&quot; has no dot, so it names no domain</source>
        <translation>Whois fehlgeschlagen: „%s“ enthält keinen Punkt und nennt daher keine Domain</translation>
    </message>
    <message>
        <source>Who is failed: the host name holds characters that cannot be sent</source>
        <translation>Whois fehlgeschlagen: Der Hostname enthält Zeichen, die nicht gesendet werden können</translation>
    </message>
    <message>
        <source>Who is failed: the WHOIS server %s could not be found</source>
        <translation>Whois fehlgeschlagen: Der WHOIS-Server %s wurde nicht gefunden</translation>
    </message>
    <message>
        <source>Who is failed: no network socket could be made (%s)</source>
        <translation>Whois fehlgeschlagen: Es konnte kein Netzwerk-Socket angelegt werden (%s)</translation>
    </message>
    <message>
        <source>Who is failed: the WHOIS server %s refused the connection (port %s)</source>
        <translation>Whois fehlgeschlagen: Der WHOIS-Server %s hat die Verbindung abgelehnt (Port %s)</translation>
    </message>
    <message>
        <source>Who is failed: the WHOIS server %s did not answer the connection within %s seconds</source>
        <translation>Whois fehlgeschlagen: Der WHOIS-Server %s hat die Verbindung nicht innerhalb von %s Sekunden angenommen</translation>
    </message>
    <message>
        <source>Who is failed: no connection to the WHOIS server %s (%s)</source>
        <translation>Whois fehlgeschlagen: Keine Verbindung zum WHOIS-Server %s (%s)</translation>
    </message>
    <message>
        <source>Who is failed: the query could not be sent to %s (%s)</source>
        <translation>Whois fehlgeschlagen: Die Anfrage konnte nicht an %s gesendet werden (%s)</translation>
    </message>
    <message>
        <source>Who is failed: no reply from %s within %s seconds</source>
        <translation>Whois fehlgeschlagen: Keine Antwort von %s innerhalb von %s Sekunden</translation>
    </message>
    <message>
        <source>Who is failed: the connection to %s broke off (%s)</source>
        <translation>Whois fehlgeschlagen: Die Verbindung zu %s brach ab (%s)</translation>
    </message>
    <message>
        <source>Who is cancelled</source>
        <translation>Whois abgebrochen</translation>
    </message>
    <message>
        <source>Who is failed</source>
        <translation>Whois fehlgeschlagen</translation>
    </message>
</context>
<context>
    <name>tarvelin::AboutBox</name>
    <message>
        <source>Written by the Tarvelin developers</source>
        <translation>Geschrieben von den Tarvelin-Entwicklern</translation>
    </message>
    <message>
        <source>Tarvelin is free for every Myrefall player to use and to pass on whole. It may not be sold.</source>
        <translation>Jeder Myrefall-Spieler darf Tarvelin kostenlos nutzen und vollständig weitergeben. Verkaufen darf man es nicht.</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>tarvelin::CommandBar</name>
    <message>
        <source>Toolbar</source>
        <translation>Werkzeugleiste</translation>
    </message>
    <message>
        <source>Host</source>
        <translation>Host</translation>
    </message>
    <message>
        <source>Host name or address to test</source>
        <translation>Hostname oder Adresse zum Testen</translation>
    </message>
</context>
<context>
    <name>tarvelin::MainWindow</name>
    <message>
        <source>Results</source>
        <translation>Ergebnisse</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>D&amp;atei</translation>
    </message>
    <message>
        <source>E&amp;xit</source>
        <translation>&amp;Beenden</translation>
    </message>
    <message>
        <source>&amp;Edit</source>
        <translation>&amp;Bearbeiten</translation>
    </message>
    <message>
        <source>&amp;Copy</source>
        <translation>&amp;Kopieren</translation>
    </message>
    <message>
        <source>&amp;View</source>
        <translation>A&amp;nsicht</translation>
    </message>
    <message>
        <source>&amp;Timeline...</source>
        <translation>&amp;Zeitverlauf...</translation>
    </message>
    <message>
        <source>&amp;Options</source>
        <translation>&amp;Optionen</translation>
    </message>
    <message>
        <source>&amp;Advanced</source>
        <translation>&amp;Erweitert</translation>
    </message>
    <message>
        <source>&amp;Settings...</source>
        <translation>Ein&amp;stellungen...</translation>
    </message>
    <message>
        <source>&amp;About</source>
        <translation>Üb&amp;er</translation>
    </message>
    <message>
        <source>Status line</source>
        <translation>Statuszeile</translation>
    </message>
    <message>
        <source>Link Test progress</source>
        <translation>Fortschritt des Verbindungstests</translation>
    </message>
    <message>
        <source>Open &amp;Recording...</source>
        <translation>&amp;Aufzeichnung öffnen...</translation>
    </message>
    <message>
        <source>Open Recording</source>
        <translation>Aufzeichnung öffnen</translation>
    </message>
    <message>
        <source>Recordings (*.sqlite *.db);;All files (*)</source>
        <translation>Aufzeichnungen (*.sqlite *.db);;Alle Dateien (*)</translation>
    </message>
    <message>
        <source>The recording could not be opened.</source>
        <translation>Die Aufzeichnung konnte nicht geöffnet werden.</translation>
    </message>
</context>
<context>
    <name>tarvelin::OptionsDialog</name>
    <message>
        <source>Operation Timeout (ms)</source>
        <translation>Zeitlimit (ms)</translation>
    </message>
    <message>
        <source>Continuous ping delay (ms)</source>
        <translation>Dauerping-Pause (ms)</translation>
    </message>
    <message>
        <source>The pause after each polled host. Whatever it says, polling sends no host more than ten echoes a second.</source>
        <translation>Die Pause nach jedem abgefragten Host. Unabhängig davon sendet der Dauerping keinem Host mehr als zehn Echos pro Sekunde.</translation>
    </message>
    <message>
        <source>Ping buffer (in bytes)</source>
        <translation>Ping-Puffer (Bytes)</translation>
    </message>
    <message>
        <source>Ping TTL</source>
        <translation>Ping-TTL</translation>
    </message>
    <message>
        <source>Traceroute ping retries</source>
        <translation>Traceroute-Versuche</translation>
    </message>
    <message>
        <source>Traceroute max hops</source>
        <translation>Traceroute max. Hops</translation>
    </message>
    <message>
        <source>Reverse DNS Lookups</source>
        <translation>Reverse-DNS-Abfragen</translation>
    </message>
    <message>
        <source>Skip first hop of Traceroute</source>
        <translation>Ersten Hop überspringen</translation>
    </message>
    <message>
        <source>Automatic</source>
        <translation>Automatisch</translation>
    </message>
    <message>
        <source>IPv4 only</source>
        <translation>Nur IPv4</translation>
    </message>
    <message>
        <source>IPv6 only</source>
        <translation>Nur IPv6</translation>
    </message>
    <message>
        <source>&amp;Addresses</source>
        <translation>&amp;Adressen</translation>
    </message>
    <message>
        <source>ICMP echo</source>
        <translation>ICMP-Echo</translation>
    </message>
    <message>
        <source>UDP port</source>
        <translation>UDP-Port</translation>
    </message>
    <message>
        <source>TCP port</source>
        <translation>TCP-Port</translation>
    </message>
    <message>
        <source>ICMP echo, as ping does; or a UDP datagram or a TCP connection to the port the game uses, for networks that treat echoes apart</source>
        <translation>ICMP-Echo wie bei ping; oder ein UDP-Datagramm bzw. eine TCP-Verbindung zum Port des Spiels, für Netze, die Echos anders behandeln</translation>
    </message>
    <message>
        <source>Probe &amp;with</source>
        <translation>Testen &amp;mit</translation>
    </message>
    <message>
        <source>P&amp;ort</source>
        <translation>P&amp;ort</translation>
    </message>
    <message>
        <source>Quick</source>
        <translation>Schnell</translation>
    </message>
    <message>
        <source>30 s</source>
        <translation>30 s</translation>
    </message>
    <message>
        <source>2 min</source>
        <translation>2 min</translation>
    </message>
    <message>
        <source>5 min</source>
        <translation>5 min</translation>
    </message>
    <message>
        <source>How long the Link Test&apos;s basic test runs: quick (thirty echoes), or ten echoes a second for 30 seconds, 2 or 5 minutes, which shows lag that comes and goes</source>
        <translation>Wie lange der Grundtest des Verbindungstests läuft: schnell (dreißig Echos) oder zehn Echos pro Sekunde für 30 Sekunden, 2 oder 5 Minuten; so zeigt sich auch Lag, der kommt und geht</translation>
    </message>
    <message>
        <source>&amp;Link Test</source>
        <translation>&amp;Testdauer</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>A UDP or TCP probe needs the port the game uses: a number from 1 to 65535.</source>
        <translation>Ein UDP- oder TCP-Test braucht den Port, den das Spiel nutzt: eine Zahl von 1 bis 65535.</translation>
    </message>
    <message>
        <source>%1 takes a number from %2 to %3.</source>
        <extracomment>%1: the field&apos;s label, &quot;Ping TTL&quot;; %2 and %3: the smallest and the largest number</extracomment>
        <translation>%1 verlangt eine Zahl von %2 bis %3.</translation>
    </message>
    <message>
        <source>  The first hop is skipped, so a trace starts at hop %1.</source>
        <translation>  Der erste Hop wird übersprungen, daher beginnt ein Traceroute bei Hop %1.</translation>
    </message>
    <message>
        <source>  No echo can carry more than %1 bytes.</source>
        <translation>  Kein Echo kann mehr als %1 Bytes tragen.</translation>
    </message>
    <message>
        <source>&amp;Slow answer (ms)</source>
        <translation>&amp;Spät ab (ms)</translation>
    </message>
    <message>
        <source>An answer this late or later counts as a bad probe, as a lost one does; 0: only lost probes are bad</source>
        <translation>Eine so späte oder spätere Antwort zählt wie eine verlorene als schlechter Test; 0: nur verlorene Tests sind schlecht</translation>
    </message>
    <message>
        <source>&amp;Bad probes to alert</source>
        <translation>&amp;Warnung nach</translation>
    </message>
    <message>
        <source>Bad probes of the host in a row that raise an alert</source>
        <translation>Schlechte Tests des Hosts in Folge, die eine Warnung auslösen</translation>
    </message>
    <message>
        <source>&amp;Good probes to clear</source>
        <translation>&amp;Entwarnung nach</translation>
    </message>
    <message>
        <source>Good probes in a row that clear it, so that one good answer in a bad spell does not</source>
        <translation>Gute Tests in Folge, die sie aufheben, damit eine einzelne gute Antwort in einer schlechten Phase es nicht tut</translation>
    </message>
    <message>
        <source>Loss al&amp;ert (%)</source>
        <translation>Verl&amp;ust ab (%)</translation>
    </message>
    <message>
        <source>The share of the last probes lost here and there that raises the loss alert; it clears at half of it. 0: no loss alert</source>
        <translation>Der Anteil der hier und da verlorenen unter den letzten Tests, der die Verlust-Warnung auslöst; sie endet bei der Hälfte davon. 0: keine Verlust-Warnung</translation>
    </message>
    <message>
        <source>O&amp;f the last probes</source>
        <translation>&amp;Von den letzten</translation>
    </message>
    <message>
        <source>How many of the last probes the loss alert looks at</source>
        <translation>Wie viele der letzten Tests die Verlust-Warnung betrachtet</translation>
    </message>
    <message>
        <source>Alerts</source>
        <translation>Warnungen</translation>
    </message>
    <message>
        <source>While polling, when the host itself starts and stops losing probes or answering slowly; the monitor reads the same rules</source>
        <translation>Beim Dauerping: wann der Host selbst beginnt und aufhört, Tests zu verlieren oder langsam zu antworten; der Monitor liest dieselben Regeln</translation>
    </message>
    <message>
        <source>Desktop &amp;notifications</source>
        <translation>&amp;Benachrichtigungen</translation>
    </message>
    <message>
        <source>Show the alerts as the desktop&apos;s notifications</source>
        <translation>Die Warnungen als Benachrichtigungen des Desktops zeigen</translation>
    </message>
</context>
<context>
    <name>tarvelin::ResultsDialog</name>
    <message>
        <source>The report is still useful to your provider: it shows that the route up to the game server is clear.  The game&apos;s support is reached through its web site, %1 (the button beside the host box).</source>
        <translation>Der Bericht hilft Ihrem Provider trotzdem: Er zeigt, dass die Route bis zum Spielserver frei ist.  Den Support des Spiels erreichen Sie über seine Website, %1 (die Schaltfläche neben dem Host-Feld).</translation>
    </message>
    <message>
        <source>The report is still useful to your provider, which can pass it on to the network concerned.  If the game still lags, the game&apos;s support is reached through its web site, %1.</source>
        <translation>Der Bericht hilft Ihrem Provider trotzdem, denn er kann ihn an das betroffene Netz weitergeben.  Wenn das Spiel weiter ruckelt, erreichen Sie den Support des Spiels über seine Website, %1.</translation>
    </message>
    <message>
        <source>Domain</source>
        <extracomment>Columns of the weak hosts&apos; list</extracomment>
        <translation>Domain</translation>
    </message>
    <message>
        <source>IP Address</source>
        <translation>IP-Adresse</translation>
    </message>
    <message>
        <source>Rating</source>
        <translation>Bewertung</translation>
    </message>
    <message>
        <source>Finding</source>
        <translation>Befund</translation>
    </message>
    <message>
        <source>&amp;View Report</source>
        <translation>Bericht &amp;anzeigen</translation>
    </message>
    <message>
        <source>&amp;E-Mail Report</source>
        <translation>Bericht &amp;mailen</translation>
    </message>
    <message>
        <source>to your provider (no address found: the mail program asks for it)</source>
        <translation>an Ihren Provider (keine Adresse gefunden: das E-Mail-Programm fragt danach)</translation>
    </message>
    <message>
        <source>to %1</source>
        <translation>an %1</translation>
    </message>
    <message>
        <source>Opens the report in your mail program, %1</source>
        <extracomment>%1: whom it goes to, &quot;to support@provider.example&quot;</extracomment>
        <translation>Öffnet den Bericht in Ihrem E-Mail-Programm, %1</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>No mail program could be started for the report.  Use &quot;View Report&quot; and copy the report to the clipboard to send it yourself.</source>
        <translation>Für den Bericht konnte kein E-Mail-Programm gestartet werden.  Wählen Sie „Bericht anzeigen“ und kopieren Sie den Bericht in die Zwischenablage, um ihn selbst zu senden.</translation>
    </message>
</context>
<context>
    <name>tarvelin::TimelineChart</name>
    <message>
        <source>Timeline chart</source>
        <translation>Zeitverlaufsdiagramm</translation>
    </message>
    <message>
        <source>No polled host yet: poll the list to fill the timeline.</source>
        <translation>Noch kein Host im Dauerping: Der Dauerping der Liste füllt den Zeitverlauf.</translation>
    </message>
    <message>
        <source>lane = %1</source>
        <extracomment>Under the lanes of the whole route: the height of one lane</extracomment>
        <translation>Spur = %1</translation>
    </message>
    <message>
        <source>fastest to slowest answer</source>
        <extracomment>The saved chart&apos;s legend</extracomment>
        <translation>schnellste bis langsamste Antwort</translation>
    </message>
    <message>
        <source>average</source>
        <translation>Mittelwert</translation>
    </message>
    <message>
        <source>lost echoes</source>
        <translation>verlorene Echos</translation>
    </message>
    <message>
        <source> (%1 to %2)</source>
        <extracomment>Hover text: the fastest and the slowest answer</extracomment>
        <translation> (%1 bis %2)</translation>
    </message>
    <message>
        <source>%1 of %2 lost</source>
        <translation>%1 von %2 verloren</translation>
    </message>
</context>
<context>
    <name>tarvelin::TimelineWindow</name>
    <message>
        <source>Timeline</source>
        <translation>Zeitverlauf</translation>
    </message>
    <message>
        <source>Host</source>
        <translation>Host</translation>
    </message>
    <message>
        <source>Time range</source>
        <translation>Zeitraum</translation>
    </message>
    <message>
        <source>Last minute</source>
        <translation>Letzte Minute</translation>
    </message>
    <message>
        <source>Last 10 minutes</source>
        <translation>Letzte 10 Minuten</translation>
    </message>
    <message>
        <source>Last hour</source>
        <translation>Letzte Stunde</translation>
    </message>
    <message>
        <source>All</source>
        <translation>Alles</translation>
    </message>
    <message>
        <source>Save &amp;PNG...</source>
        <translation>&amp;PNG speichern...</translation>
    </message>
    <message>
        <source>Export &amp;CSV...</source>
        <translation>&amp;CSV exportieren...</translation>
    </message>
    <message>
        <source>&amp;Host:</source>
        <translation>&amp;Host:</translation>
    </message>
    <message>
        <source>&amp;Range:</source>
        <translation>&amp;Zeitraum:</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Close the timeline (Esc, Ctrl+W)</source>
        <translation>Zeitverlauf schließen (Esc, Strg+W)</translation>
    </message>
    <message>
        <source>Whole route</source>
        <translation>Ganze Route</translation>
    </message>
    <message>
        <source>Round-trip times of %1, %2 to %3 (%4)</source>
        <extracomment>The saved chart&apos;s caption: the host, the range&apos;s start, its end, the offset from UTC</extracomment>
        <translation>Antwortzeiten von %1, %2 bis %3 (%4)</translation>
    </message>
    <message>
        <source>Could not write %1.</source>
        <translation>%1 konnte nicht geschrieben werden.</translation>
    </message>
    <message>
        <source>Save timeline as PNG</source>
        <translation>Zeitverlauf als PNG speichern</translation>
    </message>
    <message>
        <source>PNG images (*.png)</source>
        <translation>PNG-Bilder (*.png)</translation>
    </message>
    <message>
        <source>Export timeline samples</source>
        <translation>Messwerte des Zeitverlaufs exportieren</translation>
    </message>
    <message>
        <source>CSV files (*.csv)</source>
        <translation>CSV-Dateien (*.csv)</translation>
    </message>
    <message>
        <source>Last 6 hours</source>
        <translation>Letzte 6 Stunden</translation>
    </message>
    <message>
        <source>Last day</source>
        <translation>Letzter Tag</translation>
    </message>
    <message>
        <source>Last week</source>
        <translation>Letzte Woche</translation>
    </message>
    <message>
        <source>Target</source>
        <translation>Ziel</translation>
    </message>
    <message>
        <source>&amp;Target:</source>
        <translation>Zi&amp;el:</translation>
    </message>
    <message>
        <source>&amp;Earlier</source>
        <translation>&amp;Früher</translation>
    </message>
    <message>
        <source>Show the stretch before this one</source>
        <translation>Den Abschnitt davor zeigen</translation>
    </message>
    <message>
        <source>&amp;Later</source>
        <translation>&amp;Später</translation>
    </message>
    <message>
        <source>Show the stretch after this one</source>
        <translation>Den Abschnitt danach zeigen</translation>
    </message>
    <message>
        <source>Timeline of %1</source>
        <translation>Zeitverlauf von %1</translation>
    </message>
    <message>
        <source>No probes in this range.</source>
        <translation>Keine Messungen in diesem Zeitraum.</translation>
    </message>
    <message>
        <source>%1 to %2</source>
        <translation>%1 bis %2</translation>
    </message>
    <message>
        <source>the route to %1</source>
        <extracomment>The saved chart&apos;s caption for a recording&apos;s whole route: the target</extracomment>
        <translation>der Route zu %1</translation>
    </message>
    <message>
        <source>%1 on the route to %2</source>
        <extracomment>The saved chart&apos;s caption for one host of a recording: the host, the target</extracomment>
        <translation>%1 auf der Route zu %2</translation>
    </message>
</context>
</TS>
