package com.vek.qortravel.desktop;

import com.vek.qortravel.desktop.linux.NetworkManager;
import java.io.IOException;
import java.net.InetAddress;
import java.net.InetSocketAddress;
import java.net.Socket;
import java.net.URI;
import java.net.URISyntaxException;
import java.net.UnknownHostException;
import java.util.Locale;
import java.util.concurrent.CompletableFuture;
import java.util.concurrent.ExecutionException;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.concurrent.TimeUnit;
import java.util.concurrent.TimeoutException;
import java.util.regex.Pattern;

/**
 * The network status that the native side asks for before network work: the
 * API host of the settings file accepts a TCP connection, or it does not.
 * The native side asks on its main thread and waits, so the whole check,
 * name resolution included, is bounded by the configured timeout. Where
 * NetworkManager runs and says the machine has no network at all, a host off
 * loopback is not reachable at once, without the wait; every other word of
 * it leaves the answer to the connection.
 */
public final class Reachability {
    public static final int REACHABLE = 1;
    public static final int UNREACHABLE = 2;
    public static final int DEFAULT_TIMEOUT_MS = 1500;

    // An IPv4 or IPv6 address written out, which InetAddress reads without asking a name server.
    private static final Pattern IP_LITERAL = Pattern.compile("[0-9.]+|[0-9a-f:.]*:[0-9a-f:.]*");

    // Name resolution cannot be given a timeout, so the check runs on a worker and the caller
    // stops waiting on time; a resolution stuck past that ends on its own later.
    private static final ExecutorService WORKERS = Executors.newCachedThreadPool(runnable -> {
        Thread thread = new Thread(runnable, "qortravel-reachability");
        thread.setDaemon(true);
        return thread;
    });

    private Reachability() {}

    public static int status(Settings settings) {
        if (settings.platformBool("force_offline", false) || FlowControl.deviceOffline()) return UNREACHABLE;
        InetSocketAddress target = apiHost(settings.string("api_base_production", ""));
        if (target == null) return UNREACHABLE;
        if (!onLoopback(target.getHostString()) && NetworkManager.reportsNoNetwork()) return UNREACHABLE;
        int timeout = settings.platformInt("reachability_timeout_ms", DEFAULT_TIMEOUT_MS);
        if (timeout <= 0) timeout = DEFAULT_TIMEOUT_MS;
        final int connectTimeout = timeout;
        CompletableFuture<Boolean> check = CompletableFuture.supplyAsync(() -> connects(target, connectTimeout), WORKERS);
        try {
            return check.get(timeout, TimeUnit.MILLISECONDS) ? REACHABLE : UNREACHABLE;
        } catch (TimeoutException | ExecutionException e) {
            return UNREACHABLE;
        } catch (InterruptedException e) {
            Thread.currentThread().interrupt();
            return UNREACHABLE;
        }
    }

    /** Host and port of an http or https URL (80 and 443 when it names none); null for anything else. */
    static InetSocketAddress apiHost(String url) {
        try {
            URI uri = new URI(url);
            String scheme = uri.getScheme();
            String host = uri.getHost();
            if (scheme == null || host == null || host.isEmpty()) return null;
            int port = uri.getPort();
            if (port < 0) {
                if (scheme.equalsIgnoreCase("http")) port = 80;
                else if (scheme.equalsIgnoreCase("https")) port = 443;
                else return null;
            }
            return InetSocketAddress.createUnresolved(host, port);
        } catch (URISyntaxException e) {
            return null;
        }
    }

    /** "localhost" or a loopback address written out; a name is not resolved here, so it is not. */
    static boolean onLoopback(String host) {
        String name = host.toLowerCase(Locale.ROOT);
        if (name.equals("localhost") || name.endsWith(".localhost")) return true;
        if (name.startsWith("[") && name.endsWith("]")) name = name.substring(1, name.length() - 1);
        if (!IP_LITERAL.matcher(name).matches()) return false;
        try {
            return InetAddress.getByName(name).isLoopbackAddress();
        } catch (UnknownHostException e) {
            return false;
        }
    }

    private static boolean connects(InetSocketAddress unresolved, int timeout) {
        InetSocketAddress resolved = new InetSocketAddress(unresolved.getHostString(), unresolved.getPort());
        if (resolved.isUnresolved()) return false;
        try (Socket socket = new Socket()) {
            socket.connect(resolved, timeout);
            return true;
        } catch (IOException e) {
            return false;
        }
    }
}
